# Test registration by suite: one ctest test per gtest suite of a test program, run as one process
# (`--gtest_filter=Suite.*`), and one per instance of a parameterised or typed test (a name with
# '/': the campaign's legs, each long, run side by side). Starting a test program costs more than
# most tests (the graphics device of the fixtures loads the software renderer), so a process per
# test took more time than the tests themselves. `ctest -R` matches suite names; one test of a
# suite runs alone as `bin/test_<folder> --gtest_filter=Suite.Test`.
#
# Included by CMakeLists.txt (qz5_add_test_suites), and run as a script after each link of a test
# program (cmake -P, below), which reads the program's own list (--gtest_list_tests) and writes
# the ctest file that the build folder's test list includes.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
    WORKING_DIRECTORY ${WORKING_DIRECTORY} TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  # A suite with no test that passed (every one skipped or disabled) is reported as skipped.
  set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests]==]")
  set(written "")
  set(suite "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "Suite." at the margin (a comment may follow), "  Test" indented below it.
    if(line MATCHES "^([^ #]+)\\.( |$)")
      set(suite ${CMAKE_MATCH_1})
      continue()
    endif()
    if(NOT suite OR NOT line MATCHES "^  ([^ #]+)")
      continue()
    endif()
    set(name "${suite}.${CMAKE_MATCH_1}")
    set(filter "${name}")
    if(NOT name MATCHES "/")
      set(name "${suite}")
      set(filter "${suite}.*")
    endif()
    if(NOT name IN_LIST written)
      list(APPEND written "${name}")
      string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
    endif()
  endforeach()
  if(NOT written)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${listing}")
  endif()
  file(WRITE ${TESTS_FILE} "${script}")
  return()
endif()

set(QZ5_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# Registers the suites of test program `target` with ctest, listed again after each link.
function(qz5_add_test_suites target)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TESTS_FILE=${tests_file}
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -P ${QZ5_TEST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
       "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
