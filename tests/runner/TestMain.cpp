// The test programs' main: GoogleTest's, except that a run in which no test passed and none failed
// (each one skipped, or none selected) ends with SKIPPED_EXIT_CODE, which ctest reports as skipped.
// Under the test runner (tests/runner/TestRunner.cpp) the run writes GoogleTest's report into the
// runner's file, named by QZ5_TEST_REPORT, which is taken out of the environment first: a test
// that starts a test program of its own must not have it write there.
// The report names the process that wrote it ("writer_pid"), and a process forked by a test writes
// none: a child that returns from its test body runs the rest of the suite, and its report would
// otherwise stand for the run.
// The close signals start at their defaults, as from a terminal: a script's background job
// ignores SIGINT, and the games the tests start would inherit that.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef SKIPPED_EXIT_CODE
#error SKIPPED_EXIT_CODE is given by the build
#endif

namespace {

// Names the writer in the report: called before GoogleTest's report printer, which was added first.
class ReportWriter : public ::testing::EmptyTestEventListener {
  void OnTestIterationEnd(const ::testing::UnitTest&, int) override {
    ::testing::Test::RecordProperty("writer_pid", static_cast<int>(getpid()));
  }
};

void dropTheReportInAForkedChild() {
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_xml_generator());
}

}  // namespace

int main(int argc, char** argv) {
  for (const int closeSignal : {SIGHUP, SIGINT, SIGTERM}) signal(closeSignal, SIG_DFL);
  // Given last, the report flag wins over one of the command line.
  std::vector<char*> arguments(argv, argv + argc);
  const char* runnerReport = getenv("QZ5_TEST_REPORT");
  std::string reportFlag = runnerReport ? std::string("--gtest_output=json:") + runnerReport : "";
  unsetenv("QZ5_TEST_REPORT");
  if (!reportFlag.empty()) arguments.push_back(reportFlag.data());
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  ::testing::InitGoogleTest(&count, arguments.data());
  if (!reportFlag.empty()) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReportWriter);
    pthread_atfork(nullptr, nullptr, dropTheReportInAForkedChild);
  }
  const int result = RUN_ALL_TESTS();
  const bool nonePassed = ::testing::UnitTest::GetInstance()->successful_test_count() == 0;
  if (result == 0 && nonePassed && !GTEST_FLAG_GET(list_tests)) return SKIPPED_EXIT_CODE;
  return result;
}
