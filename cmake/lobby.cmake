# tools/lobby: qz5-lobby, the stand-in master server and web server. cpp-httplib comes from
# Debian's libcpp-httplib-dev as a compiled library; its pkg-config flags must be used, since
# they change the library's classes (TLS, zlib and brotli support).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
file(GLOB QZ5_LOBBY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lobby/*.cpp)
list(FILTER QZ5_LOBBY_SOURCES EXCLUDE REGEX "/main\\.cpp$")
# The classes are a library of their own, for the lobby's unit tests and its benchmark.
add_library(lobby_lib STATIC ${QZ5_LOBBY_SOURCES})
target_include_directories(lobby_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools/lobby
                                            $<TARGET_PROPERTY:qz5core,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(lobby_lib PUBLIC PkgConfig::HTTPLIB Threads::Threads)
# cpp-httplib's socket macros and the game's own socket names meet in these files: one unit each.
set_target_properties(lobby_lib PROPERTIES UNITY_BUILD OFF)
add_dependencies(lobby_lib qz5core)
add_executable(qz5-lobby ${CMAKE_SOURCE_DIR}/tools/lobby/main.cpp)
target_link_libraries(qz5-lobby PRIVATE lobby_lib qz5core)

# The end-to-end tests start it; the tools' tests and the lobby's benchmarks use its classes.
function(qz5_lobby_test_dependency)
  if(TARGET test_e2e)
    add_dependencies(test_e2e qz5-lobby)
    target_link_libraries(test_e2e PRIVATE lobby_lib)  # the wait simulation beside the real lobby
  endif()
  if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE lobby_lib)
    add_dependencies(test_tools qz5-lobby)  # its start-up refusals are tried on the program itself
  endif()
  foreach(bench bench_lobby bench_lobbyweb)
    if(TARGET ${bench})
      # After the library, again: the benchmark links qz5core plainly, before it.
      target_link_libraries(${bench} PRIVATE lobby_lib "$<TARGET_FILE:qz5core>")
    endif()
  endforeach()
  if(TARGET bench_lobbyudp)
    # It runs the lobby program itself, with the game's heartbeats of the lobby's tests.
    add_dependencies(bench_lobbyudp qz5-lobby)
    target_include_directories(bench_lobbyudp PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
  if(TARGET bench_lobbyweb)
    # The crowd of strangers and honest players it shares with the end-to-end test.
    target_include_directories(bench_lobbyweb PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz5_lobby_test_dependency)
