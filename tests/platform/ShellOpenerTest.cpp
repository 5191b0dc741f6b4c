// Documents and links open through xdg-open; the build puts the player's documentation beside
// the game.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/ShellExecute.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Window.h"
#include "support/ScopedPath.h"

namespace fs = std::filesystem;


TEST(ShellOpenerTest, OpenerIsFoundOnThePathOnly) {
  const fs::path root = fs::temp_directory_path() / ("qz5_opener_" + std::to_string(getpid()));
  fs::create_directories(root / "empty");
  fs::create_directories(root / "tools");
  std::ofstream(root / "tools" / "xdg-open") << "#!/bin/sh\n";
  {
    ScopedPath path((root / "empty").string() + ":" + (root / "missing").string());
    EXPECT_FALSE(isShellOpenerAvailable());
  }
  {
    ScopedPath path((root / "empty").string() + ":" + (root / "tools").string());
    EXPECT_FALSE(isShellOpenerAvailable()) << "not executable";
    chmod((root / "tools" / "xdg-open").c_str(), 0755);
    EXPECT_TRUE(isShellOpenerAvailable());
  }
  fs::remove_all(root);
}

TEST(ShellOpenerTest, AnExistingFileIsHandedOverByItsFullPath) {
  const fs::path root = fs::temp_directory_path() / ("qz5_shell_" + std::to_string(getpid()));
  fs::create_directories(root);
  std::ofstream(root / "readme.htm") << "<p>x</p>";
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  std::string argument;
  setShellExecuteHookForTests([&](const std::string&, const std::string& a) { argument = a; });
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "readme.htm", nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(argument, (root / "readme.htm").string());
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "missing.htm", nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(argument, "missing.htm") << "anything else goes as it is";
  setShellExecuteHookForTests({});
  fs::current_path(previous);
  fs::remove_all(root);
}

namespace {
std::vector<std::string> shownBoxes;  // caption, then text, of each message box
void recordBox(const char* text, const char* caption, UINT) {
  shownBoxes.push_back(caption);
  shownBoxes.push_back(text);
}
}  // namespace

// An opener that ends with an error is reported as a failure, not as success; after the game, the
// desktop is then told the notice it was given, word for word.
TEST(ShellOpenerTest, AnOpenerThatFailsIsReportedAsFailure) {
  const fs::path root = fs::temp_directory_path() / ("qz5_opener_status_" + std::to_string(getpid()));
  fs::create_directories(root);
  struct Case {
    const char* script;
    bool opened;
  } cases[] = {{"#!/bin/sh\nexit 0\n", true}, {"#!/bin/sh\nexit 3\n", false}, {"#!/bin/sh\nkill -9 $$\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ofstream(root / "xdg-open", std::ios::trunc) << c.script;
    chmod((root / "xdg-open").c_str(), 0755);
    ScopedPath path(root.string() + ":/usr/bin:/bin");
    EXPECT_EQ(ShellExecuteA(nullptr, nullptr, "https://example.invalid/", nullptr, nullptr, SW_SHOWNORMAL) > 32,
              c.opened);
    shownBoxes.clear();
    setMessageBoxObserverForTests(recordBox);
    openOrTellWhere("https://example.invalid/", "Öffnen nicht möglich", "Kein Programm öffnet Webseiten.\nhttps://example.invalid/");
    setMessageBoxObserverForTests(nullptr);
    const std::vector<std::string> told = {"Öffnen nicht möglich", "Kein Programm öffnet Webseiten.\nhttps://example.invalid/"};
    EXPECT_EQ(shownBoxes, c.opened ? std::vector<std::string>() : told);
  }
  fs::remove_all(root);
}

// readme.htm beside the game is the players' manual, its tables drawn as HTML tables.
TEST(ShellOpenerTest, BuildWritesThePlayersManualBesideTheGame) {
  std::ifstream in(fs::path(QZ5_BINARY_DIR) / "bin" / "readme.htm");
  ASSERT_TRUE(in) << "readme.htm beside qz5";
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  for (const char* heading : {"<h2>Starting the game</h2>", "<h2>Keys</h2>", "<h2>Game modes</h2>",
                              "<h2>Languages and editions</h2>", "<h2>Where your profiles and saves are kept</h2>",
                              "<h2>Playing over a network</h2>"})
    EXPECT_NE(html.find(heading), std::string::npos) << heading;
  // The keys of both players and the game modes stand in table cells, not in rows of pipes.
  for (const char* cell : {"<th>player 1</th>", "<td>Left Shift</td>", "<td>Left Ctrl</td>", "<td>Fly with a wingman</td>",
                           "<td>Internet multiplayer</td>", "<td><code>QZ5.pro</code></td>"})
    EXPECT_NE(html.find(cell), std::string::npos) << cell;
  size_t tables = 0;
  for (size_t at = html.find("<table>"); at != std::string::npos; at = html.find("<table>", at + 1)) tables++;
  EXPECT_GE(tables, 4u);
  EXPECT_EQ(html.find("| ---"), std::string::npos) << "a table left as text";
  EXPECT_EQ(html.find("|---"), std::string::npos) << "a table left as text";
  // A players' manual: the developers' build and test scripts are not in it.
  for (const char* developer : {"test.sh", "AddressSanitizer", "manifest.tsv", "datagen"})
    EXPECT_EQ(html.find(developer), std::string::npos) << developer;
  EXPECT_NE(html.find("qz5-lobby"), std::string::npos);
  EXPECT_NE(html.find(".local/share/Vantreel/QZ5/3.72/"), std::string::npos);
}
