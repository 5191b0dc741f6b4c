// How ctest runs and judges the test programs: programs of passing, failing, skipped, crashing
// and exiting tests (tests/registration/), registered by suite and test by test as the test
// programs are, each in a ctest list of its own, run by ctest here.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// ctest's verdict on each test of the list in `folder`, from its lines
// "  3/12 Test  #3: OneFailing .......***Failed    0.01 sec": "Passed", "Failed" or "Skipped".
std::map<std::string, std::string> verdicts(const std::string& folder, std::string& output) {
  const std::string command = std::string("'" QZ5_CTEST_COMMAND "' --test-dir '") + folder + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  static const std::regex line(R"(Test +#[0-9]+: (\S+) \.*(.*?) +[0-9.]+ sec)");
  std::map<std::string, std::string> seen;
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (!std::regex_search(text, match, line)) continue;
    const std::string said = match[2];
    seen[match[1]] = said.find("Skipped") != std::string::npos ? "Skipped"
                     : said.find("Passed") != std::string::npos ? "Passed"
                                                                 : "Failed";
  }
  return seen;
}

TEST(TestRegistrationTest, EveryFailureFailsAndOnlyAllSkippedSkips) {
  const std::map<std::string, std::string> bySuite = {
      {"Passing", "Passed"},
      {"OneFailing", "Failed"},
      {"FailingAndPassing", "Failed"},
      {"AllFailing", "Failed"},
      {"SkippedAndFailing", "Failed"},
      {"SkippedAndPassing", "Passed"},
      {"AllSkipped", "Skipped"},
      {"Numbers/Even.IsEven/0", "Passed"},
      {"Numbers/Even.IsEven/1", "Failed"},
      {"Crash", "Failed"},
      {"ExitInTheMiddle", "Failed"},
      {"QuickExitInTheMiddle", "Failed"},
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
      {"Numbers/Even.IsEven/0", "Passed"},
      {"Numbers/Even.IsEven/1", "Failed"},
      {"Crash.Aborts", "Failed"},
      {"ExitInTheMiddle.Passes", "Passed"},
      {"ExitInTheMiddle.Exits", "Failed"},
      {"ExitInTheMiddle.NeverRuns", "Passed"},
      {"QuickExitInTheMiddle.Exits", "Failed"},
      {"QuickExitInTheMiddle.NeverRuns", "Passed"},
  };
  for (const auto& [list, expected] : {std::pair{"suites", bySuite}, std::pair{"each_test", byTest}}) {
    std::string output;
    EXPECT_EQ(verdicts(QZ5_REGISTRATION_FOLDER "/" + std::string(list), output), expected)
        << "registered as " << list << ":\n"
        << output;
  }
}

}  // namespace
