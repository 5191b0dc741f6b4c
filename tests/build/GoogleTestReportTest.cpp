// The test runner's reading of GoogleTest's JSON report (tests/runner/GoogleTestReport.cpp).
#include <gtest/gtest.h>

#include <string>

#include "runner/GoogleTestReport.h"

namespace {

// Builds the JSON object of one test. The arguments are pasted in unescaped, so they must already
// be valid inside JSON strings. `failures` holds the finished failure objects, and when it is
// empty the whole member is left out, as for a test that did not fail.
std::string testEntry(const std::string& name, const std::string& status, const std::string& result,
                      const std::string& failures = "") {
  return R"({"name": ")" + name + R"(", "file": "a.cpp", "line": 2, "status": ")" + status + R"(", "result": ")" +
         result + R"(", "timestamp": "2026-01-01T00:00:00Z", "time": "0.5s", "classname": "A")" +
         (failures.empty() ? "" : R"(, "failures": [)" + failures + "]") + "}";
}

// A report as GoogleTest 1.12 writes it: a passed, a skipped, a failed (a message with quotes,
// braces and escapes) and a disabled test in one suite, a failure outside any test (written
// without the comma before it).
const std::string REPORT =
    R"({"tests": 4, "failures": 1, "disabled": 1, "errors": 0, "timestamp": "2026-01-01T00:00:00Z",
  "time": "0.5s",
  "writer_pid": "4321",
  "name": "AllTests", "testsuites": [
    {"name": "A", "tests": 4, "failures": 1, "disabled": 1, "errors": 0, "time": "0s", "testsuite": [
)" + testEntry("Passes", "RUN", "COMPLETED") +
    ",\n" + testEntry("Skips", "RUN", "SKIPPED") + ",\n" +
    testEntry("Fails", "RUN", "COMPLETED", R"({"failure": "a.cpp:4\nFailed\n\"quoted\" {brace} ]\t\u00e9", "type": ""})") +
    ",\n" + testEntry("DISABLED_Off", "NOTRUN", "SUPPRESSED") + R"(
    ]}    {"name": "NonTestSuiteFailure", "tests": 1, "failures": 1, "testsuite": [
)" + testEntry("", "RUN", "COMPLETED", R"({"failure": "env", "type": ""})") + R"(
    ]}
  ]
}
)";

// A passed and a failed test both say RUN and COMPLETED; only the list of failures tells them
// apart. The failure outside any test adds to `failed` but not to `tests`, so the outcomes sum to
// 5 (1 + 1 + 1 + 2) against 4 tests.
TEST(GoogleTestReportTest, CountsEachOutcome) {
  GoogleTestReport report;
  ASSERT_TRUE(report.read(REPORT.data(), REPORT.size())) << REPORT;
  EXPECT_EQ(report.tests, 4);
  EXPECT_EQ(report.passed, 1);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(report.disabled, 1);
  EXPECT_EQ(report.failed, 2) << "the failed test and the failure outside any test";
  EXPECT_EQ(report.writer, 4321);
}

// The writer is a process id, or none (0) where the report names none or no number.
TEST(GoogleTestReportTest, ReadsTheWriterOnlyAsAProcessId) {
  // Each member brings its own trailing comma, so the empty one still leaves valid JSON. The last
  // number would fit a 64-bit long but is beyond the range of a process id.
  for (const auto& [member, writer] : {std::pair<std::string, long>{R"("writer_pid": "77", )", 77},
                                       {"", 0},
                                       {R"("writer_pid": "", )", 0},
                                       {R"("writer_pid": "-5", )", 0},
                                       {R"("writer_pid": "12x", )", 0},
                                       {R"("writer_pid": "99999999999999", )", 0}}) {
    const std::string text = "{" + member + R"("tests": 0, "failures": 0, "testsuites": []})";
    GoogleTestReport report;
    // An unusable writer does not make the report unreadable: read() succeeds and leaves 0 for the
    // caller to judge.
    ASSERT_TRUE(report.read(text.data(), text.size())) << text;
    EXPECT_EQ(report.writer, writer) << text;
  }
}

// A run that ended while writing its report: no cut of it reads.
TEST(GoogleTestReportTest, NoTruncatedReportReads) {
  // Ends just after the last brace. The newline behind it is not part of the report, and a cut
  // that loses only that newline would still be whole.
  const size_t whole = REPORT.find_last_of('}') + 1;
  for (size_t size = 0; size < whole; ++size) {
    GoogleTestReport report;
    EXPECT_FALSE(report.read(REPORT.data(), size)) << "read the first " << size << " bytes:\n"
                                                   << REPORT.substr(0, size);
  }
}

TEST(GoogleTestReportTest, RejectsWhatIsNoWholeReport) {
  // Shared by most cases, so that each differs from a well-formed report in the one thing it
  // names.
  const std::string oneTest = testEntry("Passes", "RUN", "COMPLETED");
  const auto report = [](const std::string& counts, const std::string& tests) {
    return "{" + counts + R"(, "testsuites": [{"name": "A", "testsuite": [)" + tests + "]}]}";
  };
  // The first case is the control: without it, a reader that refused everything would pass. The
  // missing comma here stands between members and is refused, unlike the one before the extra
  // suite in REPORT, which must be accepted. The deep nesting is balanced, so no bracket is
  // missing from it.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a well-formed report", report(R"("tests": 1, "failures": 0)", oneTest)},
      {"more tests said than listed", report(R"("tests": 2, "failures": 0)", oneTest)},
      {"a failure said but not listed", report(R"("tests": 1, "failures": 1)", oneTest)},
      {"no count of tests", report(R"("failures": 0)", oneTest)},
      {"an unknown result", report(R"("tests": 1, "failures": 0)", testEntry("T", "RUN", "PENDING"))},
      {"text after the report", report(R"("tests": 1, "failures": 0)", oneTest) + " x"},
      {"a missing comma between members", report(R"("tests": 1 "failures": 0)", oneTest)},
      {"a bad escape", report(R"("tests": 1, "failures": 0, "name": "\q")", oneTest)},
      {"nesting deeper than any report", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"no text", ""},
  };
  for (const auto& [what, text] : cases) {
    GoogleTestReport report;
    // The label decides the expected result, so the control's name must stay the same here and in
    // the table.
    EXPECT_EQ(report.read(text.data(), text.size()), std::string(what) == "a well-formed report") << what << ": " << text;
  }
}

}  // namespace
