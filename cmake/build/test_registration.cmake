# The cases of test_build's check of the registration (tests/registration/): programs of passing,
# failing, skipped, crashing and exiting tests, registered by suite and test by test as the test
# programs are, each in a ctest list of its own that only that check runs.
foreach(mode suites each_test)
  set(target registration_${mode})
  set(list_folder ${CMAKE_BINARY_DIR}/registration/${mode})
  file(MAKE_DIRECTORY ${list_folder})
  add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/registration/RegistrationCases.cpp)
  qz5_test_settings(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest)
  string(TOUPPER ${mode} option)
  if(mode STREQUAL "suites")
    set(option "")
  endif()
  qz5_add_test_suites(${target} ${option} LIST_FOLDER ${list_folder})
  # Made with test_build: a build without it makes them only on request.
  if(NOT QZ5_TEST_PROGRAMS MATCHES "^(ALL|UNITS|UNITS_AND_SMOKE)$")
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  add_dependencies(test_build ${target})
endforeach()
target_compile_definitions(test_build PRIVATE QZ5_CTEST_COMMAND="${CMAKE_CTEST_COMMAND}"
                           QZ5_REGISTRATION_FOLDER="${CMAKE_BINARY_DIR}/registration"
                           QZ5_REGISTRATION_PROGRAM="$<TARGET_FILE:registration_suites>"
                           QZ5_TEST_RUNNER="$<TARGET_FILE:qz5-test-runner>")
# test_build also checks the runner's reading of GoogleTest's report.
target_sources(test_build PRIVATE ${CMAKE_SOURCE_DIR}/tests/runner/GoogleTestReport.cpp)
