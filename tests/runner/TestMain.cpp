// The test programs' main: GoogleTest's, except that a run in which no test passed and none failed
// (each one skipped, or none selected) ends with SKIPPED_EXIT_CODE, which ctest reports as skipped.
// The close signals start at their defaults, as from a terminal: a script's background job
// ignores SIGINT, and the games the tests start would inherit that.
#include <signal.h>

#include <gtest/gtest.h>

#ifndef SKIPPED_EXIT_CODE
#error SKIPPED_EXIT_CODE is given by the build
#endif

int main(int argc, char** argv) {
  for (const int closeSignal : {SIGHUP, SIGINT, SIGTERM}) signal(closeSignal, SIG_DFL);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const bool nonePassed = ::testing::UnitTest::GetInstance()->successful_test_count() == 0;
  if (result == 0 && nonePassed && !GTEST_FLAG_GET(list_tests)) return SKIPPED_EXIT_CODE;
  return result;
}
