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

#include "platform/shell/ShellExecute.h"
#include "platform/win32/Win32Window.h"

namespace fs = std::filesystem;

namespace {
class ScopedPath {
public:
  explicit ScopedPath(const std::string& path) : old(getenv("PATH") ? getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old.c_str(), 1); }

private:
  std::string old;
};
}  // namespace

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

TEST(ShellOpenerTest, BuildWritesTheReadmeBesideTheGame) {
  std::ifstream in(fs::path(QZ5_BINARY_DIR) / "bin" / "readme.htm");
  ASSERT_TRUE(in) << "readme.htm beside qz5";
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  for (const char* heading : {"<h2>Set-up</h2>", "<h2>Starting</h2>", "<h2>Languages</h2>", "<h2>Documentation</h2>"})
    EXPECT_NE(html.find(heading), std::string::npos) << heading;
  EXPECT_NE(html.find("<code>./run.sh</code>"), std::string::npos) << "markdown became markup";
}
