#pragma once
// What GoogleTest's JSON report (--gtest_output=json:FILE) says of a run, read without the C++
// library: the test runner, which starts once per ctest test, is linked without it.
#include <cstddef>

class GoogleTestReport {
public:
  // Reads the report's text; false where it is not a whole, well-formed report whose counts agree
  // with its tests (a run that ended while writing it, or no report of GoogleTest's).
  bool read(const char* text, size_t size);

  int tests = 0;     // tests of the report: those the filter selected, run or disabled
  int passed = 0;    // run to the end without a failure
  int skipped = 0;   // ended by GTEST_SKIP without a failure
  int disabled = 0;  // selected but not run (DISABLED_)
  int failed = 0;    // tests with a failure, plus one for failures outside any test
  long writer = 0;   // the process that wrote it (the test main's "writer_pid"), 0 when not named
};
