// How ctest runs and judges the test programs: programs of passing, failing, skipped, crashing
// and exiting tests (tests/registration/), registered by suite and test by test as the test
// programs are, each in a ctest list of its own, run by ctest here.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/DieWithTheTest.h"
#include "support/RecordedProcesses.h"

namespace {

// ctest's verdict on a test: "Passed", "Failed", "Skipped" or "Timeout", and the seconds it took.
struct Verdict {
  std::string said;
  double seconds = 0;
};

// The shell command's output (with its standard error); `status` gets its wait status.
std::string outputOf(const std::string& command, int& status) {
  std::string output;
  status = -1;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  status = pclose(pipe);
  return output;
}

// ctest's verdicts on the tests of the list in `folder`, from its lines
// "  3/12 Test  #3: OneFailing .......***Failed    0.01 sec". A test runs at most a minute.
std::map<std::string, Verdict> verdicts(const std::string& folder, std::string& output) {
  int status = 0;
  output = outputOf(std::string("'" QZ5_CTEST_COMMAND "' --timeout 60 --test-dir '") + folder + "'", status);
  static const std::regex line(R"(Test +#[0-9]+: (\S+) \.*(.*?) +([0-9.]+) sec)");
  std::map<std::string, Verdict> seen;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (!std::regex_search(text, match, line)) continue;
    const std::string said = match[2];
    std::string verdict = "Failed";
    for (const char* word : {"Skipped", "Passed", "Timeout"})
      if (said.find(word) != std::string::npos) verdict = word;
    seen[match[1]] = {verdict, std::stod(match[3])};
  }
  return seen;
}

std::map<std::string, std::string> saidOf(const std::map<std::string, Verdict>& seen) {
  std::map<std::string, std::string> said;
  for (const auto& [name, verdict] : seen) said[name] = verdict.said;
  return said;
}

// The cases record the processes that must not outlive them in a file of the test's own.
class TestRegistrationTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::remove(record);
    ASSERT_EQ(setenv("QZ5_REGISTRATION_CHILDREN", record.c_str(), 1), 0);
  }
  void TearDown() override {
    unsetenv("QZ5_REGISTRATION_CHILDREN");
    std::filesystem::remove(record);
  }

  const std::filesystem::path record =
      std::filesystem::temp_directory_path() / ("qz5_registration_children_" + std::to_string(getpid()));
};

TEST_F(TestRegistrationTest, EveryFailureFailsAndOnlyAllSkippedSkips) {
  const std::map<std::string, std::string> bySuite = {
      {"Passing", "Passed"},
      {"OneFailing", "Failed"},
      {"FailingAndPassing", "Failed"},
      {"AllFailing", "Failed"},
      {"SkippedAndFailing", "Failed"},
      {"SkippedAndPassing", "Passed"},
      {"AllSkipped", "Skipped"},
      {"SkippedAndDisabled", "Skipped"},
      {"FailingSuiteSetUp", "Failed"},
      {"Numbers/Even.IsEven/0", "Passed"},
      {"Numbers/Even.IsEven/1", "Failed"},
      {"Crash", "Failed"},
      {"ExitInTheMiddle", "Failed"},
      {"QuickExitInTheMiddle", "Failed"},
      {"ChildRunThenExit", "Failed"},
      {"FailureThenQuietExit", "Failed"},
      {"ForkedChildRunsOn", "Failed"},
      {"CrashWithAChild", "Failed"},
      {"HangWithAChild", "Skipped"},
  };
  const std::map<std::string, std::string> byTest = {
      {"Passing.Passes", "Passed"},
      {"OneFailing.Fails", "Failed"},
      {"FailingAndPassing.Fails", "Failed"},
      {"FailingAndPassing.Passes", "Passed"},
      {"AllFailing.Fails", "Failed"},
      {"AllFailing.AlsoFails", "Failed"},
      {"SkippedAndFailing.Skipped", "Skipped"},
      {"SkippedAndFailing.Fails", "Failed"},
      {"SkippedAndFailing.AlsoSkipped", "Skipped"},
      {"SkippedAndPassing.Skipped", "Skipped"},
      {"SkippedAndPassing.Passes", "Passed"},
      {"AllSkipped.Skipped", "Skipped"},
      {"AllSkipped.AlsoSkipped", "Skipped"},
      {"SkippedAndDisabled.Skipped", "Skipped"},
      {"SkippedAndDisabled.DISABLED_Off", "Skipped"},
      {"FailingSuiteSetUp.Passes", "Failed"},
      {"Numbers/Even.IsEven/0", "Passed"},
      {"Numbers/Even.IsEven/1", "Failed"},
      {"Crash.Aborts", "Failed"},
      {"ExitInTheMiddle.Passes", "Passed"},
      {"ExitInTheMiddle.Exits", "Failed"},
      {"ExitInTheMiddle.NeverRuns", "Passed"},
      {"QuickExitInTheMiddle.Exits", "Failed"},
      {"QuickExitInTheMiddle.NeverRuns", "Passed"},
      {"ChildRunThenExit.RunsAChild", "Passed"},
      {"ChildRunThenExit.ExitsAfterAChild", "Failed"},
      {"ChildRunThenExit.NeverRuns", "Passed"},
      {"FailureThenQuietExit.Fails", "Failed"},
      {"ForkedChildRunsOn.ReturnsInTheChild", "Failed"},
      {"ForkedChildRunsOn.Passes", "Passed"},
      {"CrashWithAChild.Aborts", "Failed"},
      {"HangWithAChild.WaitsToBeEnded", "Skipped"},
  };
  for (const auto& [list, expected, crash] : {std::tuple{"suites", bySuite, "CrashWithAChild"},
                                              std::tuple{"each_test", byTest, "CrashWithAChild.Aborts"}}) {
    std::string output;
    const std::map<std::string, Verdict> seen = verdicts(QZ5_REGISTRATION_FOLDER "/" + std::string(list), output);
    EXPECT_EQ(saidOf(seen), expected) << "registered as " << list << ":\n" << output;
    // A crash reads as one at once, though a child of the test holds ctest's output.
    ASSERT_TRUE(seen.count(crash)) << output;
    EXPECT_LT(seen.at(crash).seconds, 20) << output;
  }
  EXPECT_TRUE(std::filesystem::exists(record)) << "the crashing case recorded no child";
  EXPECT_EQ(survivors(record), "") << "children of a crashed test ran on";
}

// The runner is told how many tests the filter selects; a report of another number fails.
TEST_F(TestRegistrationTest, AReportOfAnotherNumberOfTestsFails) {
  for (const auto& [selected, expected] : {std::pair{"1", 0}, std::pair{"2", 1}, std::pair{"0", 1}}) {
    int status = 0;
    const std::string output =
        outputOf(std::string("'" QZ5_TEST_RUNNER "' ") + selected + " '" QZ5_REGISTRATION_PROGRAM "' --gtest_filter=Passing.*", status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << selected << " selected:\n" << output;
    if (expected != 0) {
      EXPECT_NE(output.find("reports 1 tests, but " + std::string(selected) + " were selected"), std::string::npos)
          << output;
    }
  }
}

// A close signal to the runner (ctest stopped by Ctrl+C) ends the program and what it started.
TEST_F(TestRegistrationTest, StoppingTheRunnerEndsWhatItsTestStarted) {
  const pid_t parent = getpid();
  const pid_t runner = fork();
  if (runner == 0) {
    if (dieWithTheTest(parent) && setenv("QZ5_REGISTRATION_HANG", "1", 1) == 0)
      execl(QZ5_TEST_RUNNER, QZ5_TEST_RUNNER, "1", QZ5_REGISTRATION_PROGRAM, "--gtest_filter=HangWithAChild.*",
            nullptr);
    _exit(127);
  }
  ASSERT_GT(runner, 0);
  // The case records its child, then itself.
  size_t recorded = 0;
  for (int i = 0; i < 3000 && recorded < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream file(record);
    recorded = 0;
    for (std::string pid, startTime; file >> pid >> startTime;) ++recorded;
  }
  EXPECT_EQ(recorded, 2u) << "the case did not start within 30 s";
  kill(runner, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(runner, &status, 0), runner);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(survivors(record), "") << "the program or its child ran on";
}

}  // namespace

// The report must be the program's own: one written by another process, or naming no writer,
// fails the run, whatever it says. The program here is a shell that writes the report itself.
TEST_F(TestRegistrationTest, AReportTheProgramDidNotWriteFails) {
  const auto report = [](const std::string& writer) {
    return R"({"tests": 1, "failures": 0, )" + writer +
           R"("testsuites": [{"name": "A", "testsuite": [{"name": "T", "status": "RUN", "result": "COMPLETED"}]}]})";
  };
  const struct {
    std::string report;
    int expected;
    const char* said;
  } cases[] = {
      {report(R"("writer_pid": "OWN_PID", )"), 0, ""},
      {report(R"("writer_pid": "1", )"), 1, "process 1 wrote the report"},
      {report(""), 1, "names no writer"},
  };
  for (const auto& [text, expected, said] : cases) {
    int status = 0;
    const std::string output = outputOf(std::string("'" QZ5_TEST_RUNNER "' 1 /bin/sh -c ") +
                                            R"('printf "%s" "$1" | sed "s/OWN_PID/$$/" > "$QZ5_TEST_REPORT"' sh ')" +
                                            text + "'",
                                        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << text << ":\n" << output;
    EXPECT_NE(output.find(said), std::string::npos) << text << ":\n" << output;
  }
}
