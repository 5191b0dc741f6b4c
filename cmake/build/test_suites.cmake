# Test registration by suite: one ctest test per gtest suite of a test program, run as one process
# (`--gtest_filter=Suite.*`), and one per instance of a parameterised or typed test (a name with
# '/': the campaign's legs, each long, run side by side). Starting a test program costs more than
# most tests (the graphics device of the fixtures loads the software renderer), so a process per
# test took more time than the tests themselves. `ctest -R` matches suite names; one test of a
# suite runs alone as `bin/test_<folder> --gtest_filter=Suite.Test`. EACH_TEST registers one ctest
# test per gtest test instead, named `Suite.Test`.
#
# The verdict: each ctest test runs through qz5-test-runner (tests/runner/), given how many tests
# it selects, which judges the run by GoogleTest's own report: it fails a run that a signal ended,
# that wrote no whole report (it ended before all its tests ran), whose report holds another
# number of tests or lists a failure, or whose exit code is a failure, and ends a run in which no
# test passed with QZ5_SKIPPED_EXIT_CODE, which ctest reports as skipped. It kills what the run
# left running.
#
# Included by CMakeLists.txt (qz5_add_test_suites), and run as a script after each link of a test
# program (cmake -P, below), which reads the program's own list (--gtest_list_tests) and writes
# the ctest file that the build folder's test list includes.

set(QZ5_SKIPPED_EXIT_CODE 77)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  set(filter_argument "")
  if(LIST_FILTER)
    set(filter_argument "--gtest_filter=${LIST_FILTER}")
  endif()
  execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests ${filter_argument}
    WORKING_DIRECTORY ${WORKING_DIRECTORY} TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  set(properties "WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] SKIP_RETURN_CODE ${QZ5_SKIPPED_EXIT_CODE} ${TEST_PROPERTIES}")
  # The ctest tests in order of first mention, and how many gtest tests each one selects.
  set(written "")
  set(counts "")
  set(suite "")
  set(all_names "")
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
    list(APPEND all_names "${name}")
    if(NOT EACH_TEST AND NOT name MATCHES "/")
      set(name "${suite}")
    endif()
    list(FIND written "${name}" index)
    if(index EQUAL -1)
      list(APPEND written "${name}")
      list(APPEND counts 1)
    else()
      list(GET counts ${index} count)
      math(EXPR count "${count} + 1")
      list(REMOVE_AT counts ${index})
      list(INSERT counts ${index} ${count})
    endif()
  endforeach()
  set(script "")
  foreach(name count IN ZIP_LISTS written counts)
    set(filter "${name}")
    if(NOT name MATCHES "[.]")
      set(filter "${name}.*")
    endif()
    string(APPEND script "add_test([==[${name}]==] [==[${TEST_RUNNER}]==] ${count} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${properties})\n")
  endforeach()
  if(NOT written)
    message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test:\n${listing}")
  endif()
  # Each pattern of a LIST_FILTER must select a test: a renamed test leaves no pattern behind
  # that quietly selects nothing.
  string(REPLACE ":" ";" patterns "${LIST_FILTER}")
  foreach(pattern IN LISTS patterns)
    string(REPLACE "." "\\." expression "${pattern}")
    string(REPLACE "*" ".*" expression "${expression}")
    string(REPLACE "?" "." expression "${expression}")
    set(matched FALSE)
    foreach(name IN LISTS all_names)
      if(name MATCHES "^${expression}$")
        set(matched TRUE)
        break()
      endif()
    endforeach()
    if(NOT matched)
      message(FATAL_ERROR "${TEST_EXECUTABLE}: the listed set's pattern '${pattern}' selects no test")
    endif()
  endforeach()
  file(WRITE ${TESTS_FILE} "${script}")
  return()
endif()

set(QZ5_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# Registers the suites of test program `target` with ctest, listed again after each link.
#   qz5_add_test_suites(target [EACH_TEST] [PROPERTIES name value...] [LIST_FOLDER folder]
#                       [UNLISTED_UNLESS set[|set...]] [LIST_FILTER gtest-filter])
# PROPERTIES are set on each of its ctest tests. LIST_FOLDER puts them in a ctest list of their own
# in that folder (`ctest --test-dir folder`) instead of this folder's. With UNLISTED_UNLESS, a build
# whose QZ5_TEST_PROGRAMS is neither ALL nor that set makes the program only on request and lists
# none of its tests. LIST_FILTER registers only the tests that filter selects (patterns joined by
# ':'); a pattern that selects none fails the build.
function(qz5_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "EACH_TEST" "LIST_FOLDER;UNLISTED_UNLESS;LIST_FILTER" "PROPERTIES")
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(properties "")
  foreach(word IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TESTS_FILE=${tests_file}
            -D TEST_RUNNER=$<TARGET_FILE:qz5-test-runner> -D EACH_TEST=${ARG_EACH_TEST}
            -D TEST_PROPERTIES=${properties} -D LIST_FILTER=${ARG_LIST_FILTER}
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -P ${QZ5_TEST_SUITES_SCRIPT}
    VERBATIM)
  # The listing is written after a link: a changed filter links the program again.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_list_filter.txt CONTENT "${ARG_LIST_FILTER}\n")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${target}_list_filter.txt)
  add_dependencies(${target} qz5-test-runner)
  target_link_libraries(${target} PRIVATE qz5_test_main)
  if(ARG_UNLISTED_UNLESS AND NOT QZ5_TEST_PROGRAMS MATCHES "^(ALL|${ARG_UNLISTED_UNLESS})$")
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  file(WRITE ${include_file}
       "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  if(ARG_LIST_FOLDER)
    file(WRITE ${ARG_LIST_FOLDER}/CTestTestfile.cmake "include(\"${include_file}\")\n")
  else()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endif()
endfunction()

# The runner of every ctest test, and the main that every registered program links.
add_executable(qz5-test-runner ${CMAKE_SOURCE_DIR}/tests/runner/TestRunner.cpp
                               ${CMAKE_SOURCE_DIR}/tests/runner/GoogleTestReport.cpp)
target_compile_definitions(qz5-test-runner PRIVATE SKIPPED_EXIT_CODE=${QZ5_SKIPPED_EXIT_CODE})
# It starts once per ctest test: without the C++ library it starts quicker.
target_link_options(qz5-test-runner PRIVATE -Wl,--as-needed)
add_library(qz5_test_main OBJECT ${CMAKE_SOURCE_DIR}/tests/runner/TestMain.cpp)
target_compile_definitions(qz5_test_main PRIVATE SKIPPED_EXIT_CODE=${QZ5_SKIPPED_EXIT_CODE})
target_link_libraries(qz5_test_main PUBLIC GTest::gtest)
