// Tests of every kind of outcome, for test_build's check of how ctest runs and judges the test
// programs. The failures, the crashes and the exits are meant: this program is never part of the
// build folder's own test list.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

TEST(Passing, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(OneFailing, Fails) { EXPECT_EQ(2 + 2, 5); }

TEST(FailingAndPassing, Fails) { ADD_FAILURE() << "meant"; }
TEST(FailingAndPassing, Passes) { SUCCEED(); }

TEST(AllFailing, Fails) { ADD_FAILURE() << "meant"; }
TEST(AllFailing, AlsoFails) { FAIL() << "meant"; }

TEST(SkippedAndFailing, Skipped) { GTEST_SKIP() << "meant"; }
TEST(SkippedAndFailing, Fails) { ADD_FAILURE() << "meant"; }
TEST(SkippedAndFailing, AlsoSkipped) { GTEST_SKIP() << "meant"; }

TEST(SkippedAndPassing, Skipped) { GTEST_SKIP() << "meant"; }
TEST(SkippedAndPassing, Passes) { SUCCEED(); }

TEST(AllSkipped, Skipped) { GTEST_SKIP() << "meant"; }
TEST(AllSkipped, AlsoSkipped) { GTEST_SKIP() << "meant"; }

class Even : public ::testing::TestWithParam<int> {};
TEST_P(Even, IsEven) { EXPECT_EQ(GetParam() % 2, 0); }
INSTANTIATE_TEST_SUITE_P(Numbers, Even, ::testing::Values(2, 3));

TEST(Crash, Aborts) { std::abort(); }

TEST(ExitInTheMiddle, Passes) { SUCCEED(); }
TEST(ExitInTheMiddle, Exits) { std::exit(0); }
TEST(ExitInTheMiddle, NeverRuns) { SUCCEED(); }

TEST(QuickExitInTheMiddle, Exits) { _exit(0); }
TEST(QuickExitInTheMiddle, NeverRuns) { SUCCEED(); }

TEST(SkippedAndDisabled, Skipped) { GTEST_SKIP() << "meant"; }
TEST(SkippedAndDisabled, DISABLED_Off) { ADD_FAILURE() << "never runs"; }

// GoogleTest reports the tests of a suite whose set-up failed as skipped.
class FailingSuiteSetUp : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ADD_FAILURE() << "meant"; }
};
TEST_F(FailingSuiteSetUp, Passes) { SUCCEED(); }

namespace {

// Runs this program again as a test may run a GoogleTest program of its own: two passing tests.
void runPassingTestsInAChild() {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execl(self.c_str(), self.c_str(), "--gtest_filter=Passing.*:FailingAndPassing.Passes", nullptr);
    _exit(127);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Appends "pid start-time" of a process to the file QZ5_REGISTRATION_CHILDREN names, for the
// check that nothing is left running.
void recordProcess(pid_t pid) {
  const char* file = std::getenv("QZ5_REGISTRATION_CHILDREN");
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  if (file) std::ofstream(file, std::ios::app) << pid << ' ' << field << '\n';
}

// Forks a child that waits for ever, unless someone ends it, and records it.
pid_t startWaitingChild() {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0)
    for (;;) pause();
  if (child > 0) recordProcess(child);
  return child;
}

}  // namespace

TEST(ChildRunThenExit, RunsAChild) { runPassingTestsInAChild(); }
TEST(ChildRunThenExit, ExitsAfterAChild) {
  runPassingTestsInAChild();
  std::exit(0);
}
TEST(ChildRunThenExit, NeverRuns) { SUCCEED(); }

TEST(FailureThenQuietExit, Fails) {
  std::atexit([] { _exit(0); });
  ADD_FAILURE() << "meant";
}

// A child that a test forked and that returns from the test body runs the rest of the suite in its
// parent's place, and ends as a whole run does; the parent then ends quietly.
TEST(ForkedChildRunsOn, ReturnsInTheChild) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) return;
  ASSERT_GT(child, 0);
  int status = -1;
  waitpid(child, &status, 0);
  _exit(0);
}
TEST(ForkedChildRunsOn, Passes) { SUCCEED(); }

// The child would run on, holding ctest's output open, unless the runner ends it.
TEST(CrashWithAChild, Aborts) {
  ASSERT_GT(startWaitingChild(), 0);
  std::abort();
}

// For the check that stopping the runner ends the program and the child it left (run only there).
TEST(HangWithAChild, WaitsToBeEnded) {
  if (!std::getenv("QZ5_REGISTRATION_HANG")) GTEST_SKIP() << "runs only when the runner is to be stopped";
  ASSERT_GT(startWaitingChild(), 0);
  recordProcess(getpid());
  for (;;) pause();
}
