/*
 * Checks how failed checks and fatal errors are worded, logged and ended. With the throw hook on,
 * a fatal error arrives as a FatalError exception, so most tests catch it and compare its text;
 * FatalProbe supplies checks that fail on demand. The exit path ends the process, so it runs in a
 * child through EXPECT_EXIT, and the parent then reads the log files the child left behind.
 */
#include "engine/ErrorManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestEngine.h"

// Outside any anonymous namespace, so the qualified name is plain.
struct FatalProbe {
  // Holds the number of the line right below it, which the message test expects in the report.
  // Keep checkPositive() on the very next line, with its check on that same line: even a comment
  // put between the two makes the number wrong.
  static constexpr int kPositiveLine = __LINE__ + 1;
  static void checkPositive(int value) { QOV_ASSERT(value > 0); }
  void checkNamed(int value) const { QOV_ASSERT_MSG(value != 3, "Three is not allowed."); }
  void fail() { QOV_ERROR("Gave up."); }
  std::string where() const { return QOV_FUNCTION; }
};

namespace {

// Takes a plain function pointer, so a lambda passed here must capture nothing. When nothing is
// thrown the marker text comes back, which fails the caller's comparison and shows up in its
// output.
std::string errorManagerFatalMessage(void (*call)()) {
  try {
    call();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "<no FatalError>";
}

void failTwiceOnExit() {
  ErrorManager::error("second failure %d", 2);
}

}  // namespace

TEST(ErrorManagerTest, ConstructorLogsStarting) {
  TestEngine test;
  EXPECT_NE(test.logText().find("\tErrorManager::ErrorManager(): Starting...\r\n"), std::string::npos);
}

TEST(ErrorManagerTest, AssertionMessageHasFiveLines) {
  TestEngine test;
  std::string message = errorManagerFatalMessage([] { FatalProbe::checkPositive(-1); });
  EXPECT_EQ(message, stringFormat("Error: Assertion failed.\n Statement: value > 0\n Function: "
                                  "FatalProbe::checkPositive()\n File: ErrorManagerTest.cpp\n Line: %d",
                                  FatalProbe::kPositiveLine));
  EXPECT_NE(test.logText().find("ErrorManager::error(): " + message + "\r\n"), std::string::npos);
  EXPECT_NO_THROW(FatalProbe::checkPositive(1));
}

TEST(ErrorManagerTest, MessageAndErrorFormats) {
  TestEngine test;
  std::string named = errorManagerFatalMessage([] { FatalProbe().checkNamed(3); });
  // rfind() with position 0 matches at the very start or nowhere, so this is a prefix test. The
  // prefix stops before the line number, which would otherwise change with edits above the check.
  EXPECT_EQ(named.rfind("Error: Three is not allowed.\n Statement: value != 3\n Function: "
                        "FatalProbe::checkNamed()\n File: ErrorManagerTest.cpp\n Line: ",
                        0),
            0u)
      << named;
  std::string error = errorManagerFatalMessage([] { FatalProbe().fail(); });
  EXPECT_EQ(error.rfind("Error: Gave up.\n Function: FatalProbe::fail()\n File: ErrorManagerTest.cpp\n Line: ", 0),
            0u)
      << error;
  // A direct call gets only the formatted text: the 'Error: ' prefix and the function, file and
  // line come with the macros.
  EXPECT_EQ(errorManagerFatalMessage([] { ErrorManager::error("Unhandled exception: %s", "bad_alloc"); }),
            "Unhandled exception: bad_alloc");
}

TEST(ErrorManagerTest, ThrowHookWorksWithoutEngine) {
  ErrorManager::setThrowForTests(true);
  EXPECT_THROW(FatalProbe::checkPositive(0), FatalError);
  ErrorManager::setThrowForTests(false);
}

TEST(ErrorManagerTest, QualifiedFunctionName) {
  struct Case {
    const char* pretty;
    const char* name;
  };
  // The hard parts are the characters that also delimit a signature: '<' and '(' belong to the
  // name in operator< and operator(), while the space inside 'std::map<int, int>' does not end the
  // return type. A lambda reports the method around it, as in Scene::tick.
  const Case cases[] = {
      {"void Packet::doInt(int32_t&)", "Packet::doInt"},
      {"Logger::Logger()", "Logger::Logger"},
      {"virtual Logger::~Logger()", "Logger::~Logger"},
      {"static void ErrorManager::error(const char*, ...)", "ErrorManager::error"},
      {"std::map<int, int> Table::rows() const", "Table::rows"},
      {"const char* Name::text()", "Name::text"},
      {"bool Vec3::operator==(const Vec3&) const", "Vec3::operator=="},
      {"bool Key::operator<(const Key&) const", "Key::operator<"},
      {"Vec3 Curve::operator()(float) const", "Curve::operator()"},
      {"Item* Ptr::operator->()", "Ptr::operator->"},
      {"T Box<T>::get() [with T = int]", "Box<T>::get"},
      {"void Outer::Inner::run(std::vector<std::pair<int, int> >)", "Outer::Inner::run"},
      {"int main()", "main"},
      {"void Scene::tick()::<lambda(int)>", "Scene::tick"},
  };
  for (const Case& c : cases) EXPECT_EQ(qualifiedFunctionName(c.pretty), c.name) << c.pretty;
  EXPECT_EQ(FatalProbe().where(), "FatalProbe::where");
}

TEST(ErrorManagerTest, DXErrorStrings) {
  EXPECT_EQ(ErrorManager::getDXErrorString(0), "S_OK");
  EXPECT_EQ(ErrorManager::getDXErrorString(1), "S_OK");
  EXPECT_EQ(ErrorManager::getDXErrorString(0x7FFFFFFF), "S_OK");
  EXPECT_EQ(ErrorManager::getDXErrorString(static_cast<int32_t>(0x88760868u)),
            "D3DERR_DEVICELOST (0x88760868)");
  EXPECT_EQ(ErrorManager::getDXErrorString(static_cast<int32_t>(0x8876086Cu)),
            "D3DERR_INVALIDCALL (0x8876086c)");
  EXPECT_EQ(ErrorManager::getDXErrorString(static_cast<int32_t>(0x8876017Cu)),
            "D3DERR_OUTOFVIDEOMEMORY (0x8876017c)");
  EXPECT_EQ(ErrorManager::getDXErrorString(static_cast<int32_t>(0x8007000Eu)), "E_OUTOFMEMORY (0x8007000e)");
  // A code passed as its unsigned bit pattern reads the same.
  EXPECT_EQ(ErrorManager::getDXErrorString(0x88760869L), "D3DERR_DEVICENOTRESET (0x88760869)");
  EXPECT_EQ(ErrorManager::getDXErrorString(static_cast<int32_t>(0x80001234u)), "Unknown (0x80001234)");
}

using ErrorManagerDeathTest = ::testing::Test;

TEST(ErrorManagerDeathTest, FatalErrorExitsWith255AndCopiesTheLog) {
  TestEngine test;
  EXPECT_EXIT(
      {
        ErrorManager::setThrowForTests(false);
        FatalProbe::checkPositive(-5);
      },
      ::testing::ExitedWithCode(255), "");
  std::string crash = readWholeFile(test.dataFolder() + "crash.QZ5.log");
  size_t error = crash.find("ErrorManager::error(): Error: Assertion failed.\n Statement: value > 0");
  size_t forced = crash.find("ErrorManager::error(): Forced exit.\r\n");
  ASSERT_NE(error, std::string::npos) << crash;
  ASSERT_NE(forced, std::string::npos) << crash;
  EXPECT_LT(error, forced);
  // The phrase is 12 characters plus CR and LF, so a match 14 from the end means it is the last
  // thing written.
  EXPECT_EQ(crash.rfind("Forced exit.\r\n"), crash.size() - 14);
  // The same text is in the log itself, which the copy closed.
  EXPECT_EQ(test.logText(), crash);
  // No graphics device: no crash screenshot.
  EXPECT_FALSE(std::filesystem::exists(test.dataFolder() + "crash.QZ5.jpg"));
}

TEST(ErrorManagerDeathTest, FatalErrorBeforeTheEngineExists) {
  // An engine left over from another test would defeat the point of this one. The throw hook also
  // has to be off here, or the error would be thrown instead of ending the process.
  ASSERT_EQ(qov, nullptr);
  EXPECT_EXIT(ErrorManager::error("early %s", "failure"), ::testing::ExitedWithCode(255), "");
}

TEST(ErrorManagerDeathTest, FailureInsideTheFatalPathStopsAtOnce) {
  TestEngine test;
  EXPECT_EXIT(
      {
        ErrorManager::setThrowForTests(false);
        // Exit handlers run inside the fatal path's exit; one that fails re-enters it.
        std::atexit(failTwiceOnExit);
        ErrorManager::error("first failure");
      },
      ::testing::ExitedWithCode(255), "Error while handling a fatal error: second failure 2");
  std::string crash = readWholeFile(test.dataFolder() + "crash.QZ5.log");
  // The first report must have reached the crash copy before the exit handlers ran, since the
  // second failure ends the process at once.
  EXPECT_NE(crash.find("ErrorManager::error(): first failure\r\n"), std::string::npos) << crash;
}
