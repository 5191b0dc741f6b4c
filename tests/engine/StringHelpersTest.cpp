/*
 * Checks the free helper functions for text formatting, trimming, number parsing, colours,
 * hashing, switches and paths. Tests that depend on process-wide state (environment, working
 * directory, kept arguments) point it at a temporary value and restore it, or leave that to a
 * scoped object. Such objects are declared after the temporary folder, and C++ destroys them
 * before it. The folder tests also rely on their order of calls, since a lookup that creates
 * folders changes what later lookups find.
 */
#include "engine/StringHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TestEngine.h"

namespace {

bool isFolder(const std::string& path) { return std::filesystem::is_directory(path); }

// The folder has the rights the process's umask leaves, no more and no fewer.
bool followsUmask(const std::string& path) {
  // POSIX can only read the mask by setting it, so it goes to 0 and straight back. The mask
  // belongs to the whole process, so nothing may come between these two calls.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info = {};
  // With a mask of 022 the folder must show 0777 & ~022 = 0755. A path that cannot be read gives
  // false.
  return stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == (0777 & ~mask);
}

}  // namespace

TEST(StringHelpersTest, FormatGrowsBeyondSixtyFourKilobytes) {
  std::string big(200000, 'x');
  EXPECT_EQ(stringFormat("[%s]", big.c_str()), "[" + big + "]");
  // The old content must be replaced, not appended to.
  std::string target = "old";
  stringFormatInto(target, "%d-%s", 7, "seven");
  EXPECT_EQ(target, "7-seven");
  EXPECT_EQ(stringFormat("%s", ""), "");
}

TEST(StringHelpersTest, FormatLengthsAroundBufferSizes) {
  // 1023 characters and the ending zero fill 1024 bytes exactly, while 1024 characters need one
  // byte more; the same edge lies at 65535 and 65536.
  for (size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 65535u, 65536u, 70000u}) {
    std::string text(length, 'k');
    EXPECT_EQ(stringFormat("%s", text.c_str()), text) << length;
  }
}

TEST(StringHelpersTest, FormatOnOtherThreads) {
  std::string results[4];
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed; i is captured by value because
  // the loop goes on changing it.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&results, i] { results[i] = stringFormat("thread %d %s", i, std::string(70000, 'z').c_str()); });
  // All threads must end before results is read, and destroying a thread that was not joined would
  // terminate the program.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], "thread " + std::to_string(i) + " " + std::string(70000, 'z'));
}

TEST(StringHelpersTest, FormatEndsAtFirstZeroByte) {
  // %c with 0 puts a zero byte after "ab", so the formatted length is 6 but the result keeps only
  // 2 characters.
  EXPECT_EQ(stringFormat("ab%cdef", 0), "ab");
  std::string big(5000, 'b');
  EXPECT_EQ(stringFormat("%s%ctail", big.c_str(), 0), big);
}

TEST(StringHelpersTest, CaseConversionLeavesOtherBytes) {
  std::string text = "AbC1-z\xE4";
  toLowerCase(text);
  EXPECT_EQ(text, "abc1-z\xE4");
  toUpperCase(text);
  EXPECT_EQ(text, "ABC1-Z\xE4");
}

TEST(StringHelpersTest, CutFirstLine) {
  struct Case {
    std::string text, line, rest;
  };
  // A line ends at LF, and one CR directly before it goes too. Any other CR is text: in the fifth
  // case the line keeps the first of the two CRs before the LF. Without an LF the whole text is
  // the line and nothing remains.
  for (const Case& c : std::vector<Case>{{"one\r\ntwo\r\n", "one", "two\r\n"},
                                         {"one\ntwo", "one", "two"},
                                         {"no line end", "no line end", ""},
                                         {"\n", "", ""},
                                         {"a\rb\r\r\nc", "a\rb\r", "c"},
                                         {"", "", ""}}) {
    // cutFirstLine shortens its argument, so it works on a copy and the rest is checked there.
    std::string text = c.text;
    EXPECT_EQ(cutFirstLine(text), c.line) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(StringHelpersTest, ExtractFileName) {
  EXPECT_EQ(extractFileName("a/"), "");
  EXPECT_EQ(extractFileName("name.cpp"), "name.cpp");
  EXPECT_EQ(extractFileName("/src/engine/Qov.cpp"), "Qov.cpp");
  EXPECT_EQ(extractFileName("c:\\src\\engine\\Qov.cpp"), "Qov.cpp");
  // Both separators count, and the last one of either kind decides.
  EXPECT_EQ(extractFileName("a\\b/c"), "c");
  EXPECT_EQ(extractFileName(""), "");
}

TEST(StringHelpersTest, FindLastNonWhitespace) {
  EXPECT_EQ(findLastNonWhitespace(""), -1);
  EXPECT_EQ(findLastNonWhitespace(" \t\r\n"), -1);
  EXPECT_EQ(findLastNonWhitespace("a"), 0);
  // The result is an index, so adding 1 gives the length to keep: here 3, for " ab". The -1 for
  // blank text gives 0 in the same way.
  EXPECT_EQ(findLastNonWhitespace(" ab \t\r\n"), 2);
  EXPECT_EQ(findLastNonWhitespace("x\v"), 1);  // only blank, tab, CR and LF count
}

TEST(StringHelpersTest, NumbersReadLikeScanf) {
  EXPECT_EQ(stringToInt("42"), 42);
  EXPECT_EQ(stringToInt("42abc"), 42);
  EXPECT_EQ(stringToInt("  -17"), -17);
  EXPECT_EQ(stringToInt("abc"), 0);
  EXPECT_EQ(stringToInt(""), 0);
  // Values out of range stop at the nearest 32-bit limit instead of wrapping.
  EXPECT_EQ(stringToInt("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(stringToInt("-99999999999"), INT32_MIN);
  EXPECT_DOUBLE_EQ(stringToDouble("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(stringToDouble("-1.25e2xyz"), -125.0);
  EXPECT_DOUBLE_EQ(stringToDouble("x1"), 0.0);
  EXPECT_DOUBLE_EQ(stringToDouble(""), 0.0);
}

TEST(StringHelpersTest, LerpColorTruncatesEachChannel) {
  // Each channel is mixed alone: halfway from 0 to 255 is 127.5, cut to 127 = 0x7F, while the
  // equal top bytes stay 0xFF.
  EXPECT_EQ(lerpColor(0xFF000000u, 0xFFFFFFFFu, 0.5f), 0xFF7F7F7Fu);
  EXPECT_EQ(lerpColor(0x00FF0000u, 0x0000FF00u, 0.5f), 0x007F7F00u);
  EXPECT_EQ(lerpColor(0x12345678u, 0x9ABCDEF0u, 0.0f), 0x12345678u);
  EXPECT_EQ(lerpColor(0x12345678u, 0x9ABCDEF0u, 1.0f), 0x9ABCDEF0u);
  EXPECT_EQ(lerpColor(0x000000FFu, 0x00000000u, 0.25f), 0x000000BFu);  // 191.25 -> 191
}

TEST(StringHelpersTest, FormatTimestampInUtc) {
  EXPECT_EQ(formatTimestamp(0), "1970-01-01 00.00.00");
  // The hour shows that the time zone of the machine plays no part.
  EXPECT_EQ(formatTimestamp(1234567890), "2009-02-13 23.31.30");
}

TEST(StringHelpersTest, HashString) {
  EXPECT_EQ(hashString(""), 0u);
  EXPECT_EQ(hashString("a"), 97u);
  // Each step multiplies by 33 and adds the next byte: 97 * 33 + 98 = 3299.
  EXPECT_EQ(hashString("ab"), 97u * 33u + 98u);
  // Bytes count as signed: 0xFF adds -1.
  EXPECT_EQ(hashString("\xFF"), 0xFFFFFFFFu);
  EXPECT_EQ(hashString("a\xFF"), 97u * 33u - 1u);
  // Wraps modulo 2^32.
  uint32_t expected = 0;
  for (char c : std::string("RuntimeClassManager")) expected = expected * 33u + static_cast<uint32_t>(c);
  EXPECT_EQ(hashString("RuntimeClassManager"), expected);
}

TEST(StringHelpersTest, CommandLineSwitchMatchesExactly) {
  // The list is shared by reference, so the real arguments are saved here. The checks are EXPECT,
  // not ASSERT, so a failed one still reaches the line that puts them back.
  std::vector<std::string> saved = keptCommandLineArguments();
  keptCommandLineArguments() = {"-windowed", "-U3stop"};
  EXPECT_TRUE(hasCommandLineSwitch("-U3stop"));
  EXPECT_TRUE(hasCommandLineSwitch("-windowed"));
  EXPECT_FALSE(hasCommandLineSwitch("-U3"));
  EXPECT_FALSE(hasCommandLineSwitch("-u3stop"));
  EXPECT_FALSE(hasCommandLineSwitch("-U3stopNow"));
  EXPECT_FALSE(hasCommandLineSwitch(""));
  keptCommandLineArguments().clear();
  EXPECT_FALSE(hasCommandLineSwitch("-U3stop"));
  keptCommandLineArguments() = saved;
}

TEST(StringHelpersTest, DataFolderUnderOverride) {
  TempFolder temp;
  ScopedEnvironment override("U3_APP_DATA_PATH", temp.path());
  // Without permission to create, a missing folder gives "./". These checks must come before the
  // creating call below, which makes the folder exist.
  EXPECT_EQ(getAppDataPath(false), "./");
  EXPECT_EQ(getAppDataPathNoCreate(), "./");
  EXPECT_FALSE(isFolder(temp / "3.72"));
  EXPECT_EQ(getAppDataPath(true), temp.path() + "/3.72/");
  EXPECT_TRUE(isFolder(temp / "3.72"));
  EXPECT_TRUE(followsUmask(temp / "3.72"));
  EXPECT_EQ(getAppDataFolder(), temp.path() + "/3.72/");
  EXPECT_EQ(getCrashLogPath(), temp.path() + "/3.72/crash.QZ5.log");
  EXPECT_EQ(getCrashScreenshotPath(), temp.path() + "/3.72/crash.QZ5.jpg");
}

TEST(StringHelpersTest, DataFolderUnderXdgDataHome) {
  TempFolder temp;
  ScopedEnvironment override("U3_APP_DATA_PATH", std::nullopt);
  ScopedEnvironment dataHome("XDG_DATA_HOME", temp / "share");
  std::string expected = temp.path() + "/share/Vantreel/QZ5/3.72/";
  // The false pass runs first, so it shows that here, unlike under the override, the folders are
  // made even when creation is not asked for.
  for (bool create : {false, true}) {
    EXPECT_EQ(getAppDataPath(create), expected);
    for (const char* folder : {"/share/Vantreel", "/share/Vantreel/QZ5", "/share/Vantreel/QZ5/3.72"}) {
      EXPECT_TRUE(isFolder(temp.path() + folder)) << folder;
      EXPECT_TRUE(followsUmask(temp.path() + folder)) << folder;
    }
  }
  EXPECT_EQ(getCrashLogPath(), expected + "crash.QZ5.log");
}

TEST(StringHelpersTest, DataFolderUnderHomeWithoutXdg) {
  TempFolder temp;
  ScopedEnvironment override("U3_APP_DATA_PATH", std::nullopt);
  ScopedEnvironment dataHome("XDG_DATA_HOME", std::nullopt);
  ScopedEnvironment home("HOME", temp.path());
  EXPECT_EQ(getCommonAppDataFolder(), temp.path() + "/.local/share");
  EXPECT_EQ(getAppDataPath(true), temp.path() + "/.local/share/Vantreel/QZ5/3.72/");
  EXPECT_TRUE(isFolder(temp / ".local/share/Vantreel/QZ5/3.72"));
}

TEST(StringHelpersTest, FilesAcceptEitherSeparator) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  std::filesystem::create_directory("sub");
  { std::ofstream("sub/a.txt") << "first"; }
  // The stream above closed with its block, so the file is complete. On POSIX a backslash is an
  // ordinary name character, so this lookup depends on the conversion.
  EXPECT_TRUE(fileExists("sub\\a.txt"));
  EXPECT_TRUE(fileExists("sub"));
  EXPECT_FALSE(fileExists("sub/missing.txt"));
  { std::ofstream("b.txt") << "old content"; }
  // The target is longer than the source, so it must be truncated; otherwise "firstontent" would
  // remain.
  copyFile("sub\\a.txt", "b.txt");
  EXPECT_EQ(readWholeFile("b.txt"), "first");
  copyFile("missing.txt", "b.txt");  // reports nothing, changes nothing
  EXPECT_EQ(readWholeFile("b.txt"), "first");
}

TEST(StringHelpersTest, CurrentDirectoryAndProgramFolder) {
  TempFolder temp;
  std::string before = getCurrentDirectory();
  setCurrentDirectory(temp.path());
  // Both sides are made canonical because the temporary path may run through a symbolic link.
  EXPECT_EQ(std::filesystem::canonical(getCurrentDirectory()), std::filesystem::canonical(temp.path()));
  setCurrentDirectory(before);
  EXPECT_EQ(getCurrentDirectory(), before);
  std::string program = getExecutablePath();
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  // The search runs from the end, and the match at the folder's length means the folder has no
  // trailing slash. The test program's own name must begin with "test_".
  EXPECT_EQ(program.rfind("/test_", std::string::npos), getExecutableFolder().size()) << program;
  EXPECT_EQ(program.substr(0, getExecutableFolder().size()), getExecutableFolder());
}

TEST(StringHelpersTest, DiskPathUsesSlashes) {
  EXPECT_EQ(toDiskPath("gfx\\ui\\a.tga"), "gfx/ui/a.tga");
  EXPECT_EQ(toDiskPath("plain"), "plain");
}
