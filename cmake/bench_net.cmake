# bench_net plays a whole four-player game in one process on the stand-in resources of the
# tests (tests/support), so it takes every class of the core and GoogleTest for the fixtures.
function(qz5_bench_net_setup)
  if(NOT TARGET bench_net)
    return()
  endif()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set_target_properties(bench_net PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  target_include_directories(bench_net PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_net PRIVATE QZ5_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # It already links qz5core plainly; the whole archive is added as a link option instead.
  target_link_options(bench_net PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:qz5core>" "LINKER:--no-whole-archive")
  target_link_libraries(bench_net PRIVATE GTest::gtest)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_bench_net_setup)
