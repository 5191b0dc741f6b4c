// The real game on an X desktop of its own, with a window manager and on a bare X server: the
// window comes up raised and viewable at the display mode's size, the game takes the keyboard
// (the fire key skips the start-up screens to its main menu), and a second start is refused out
// loud. A fatal error's box ends with a close signal.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "e2e/DesktopGame.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"

namespace {

// The display mode the game chose last, as its log reports it: "Best mode found WxH".
std::pair<int, int> chosenMode(const std::string& log) {
  const std::string label = "Best mode found ";
  const size_t at = log.rfind(label);
  if (at == std::string::npos) return {0, 0};
  int width = 0, height = 0;
  std::sscanf(log.c_str() + at + label.size(), "%dx%d", &width, &height);
  return {width, height};
}

// The screen's size, as the X server reports it ("dimensions:    1024x768 pixels").
std::pair<int, int> screenSize(const XDesktop& desktop) {
  const std::string text = desktop.run("xdpyinfo");
  const size_t at = text.find("dimensions:");
  int width = 0, height = 0;
  if (at != std::string::npos) std::sscanf(text.c_str() + at + 11, " %dx%d", &width, &height);
  return {width, height};
}

// Full screen (a first start's default), the window covers the screen and the picture is drawn at
// the mode the game chose, a 4:3 one; windowed, the window takes the mode's size.
void expectWindowAtModeSize(const XDesktop& desktop, const std::string& log, bool bWindowManager) {
  const XDesktop::WindowInfo window = desktop.window(DesktopGame::kTitle);
  ASSERT_FALSE(window.id.empty()) << desktop.run("xwininfo -root -tree");
  EXPECT_TRUE(window.bViewable);
  const auto [modeWidth, modeHeight] = chosenMode(log);
  EXPECT_GE(modeWidth, 800) << log;
  EXPECT_EQ(modeWidth * 3, modeHeight * 4) << log;
  const size_t chosen = log.rfind("Best mode found ");
  const bool bFullScreen = chosen != std::string::npos &&
                           log.substr(chosen, log.find('\n', chosen) - chosen).find(", fullscreen ") != std::string::npos;
  const auto [width, height] = bFullScreen ? screenSize(desktop) : std::pair{modeWidth, modeHeight};
  EXPECT_EQ(window.width, width);
  EXPECT_EQ(window.height, height);
  const std::string icon = desktop.run("xprop -id " + window.id + " _NET_WM_ICON");
  EXPECT_TRUE(icon.find("Icon (64 x 64)") != std::string::npos || icon.find("= 64, 64,") != std::string::npos)
      << "the ship as the window's icon: " << icon.substr(0, 200);
  if (bWindowManager) {
    EXPECT_EQ(window.state, "Normal") << "never iconic";
  }
}

// Xvfb, the X tools and (when asked) openbox are there; else the reason to skip.
std::string missingTool(bool bWindowManager) {
  for (const char* tool : {"Xvfb", "xdpyinfo", "xwininfo", "xprop", "import", "xdotool"})
    if (!XDesktop::hasProgram(tool)) return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
  if (bWindowManager && !XDesktop::hasProgram("openbox")) return "openbox is not installed";
  return "";
}

void startsToTheMainMenu(bool bWindowManager) {
  if (const std::string missing = missingTool(bWindowManager); !missing.empty()) GTEST_SKIP() << missing;
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(bWindowManager)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game;
  pid_t running = game.start(desktop);
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(desktop, game, 120, running)) << game.log();
  expectWindowAtModeSize(desktop, game.log(), bWindowManager);
  const XDesktop::WindowInfo window = desktop.window(DesktopGame::kTitle);
  double brightness = 0.0;
  EXPECT_TRUE(XDesktop::poll(20, [&] {
    brightness = desktop.meanBrightness(window.x, window.y, window.width, window.height);
    return brightness > 10.0;
  })) << "the menu shows: mean brightness " << brightness;

  if (bWindowManager && XDesktop::hasProgram("xmessage")) {
    // Another window takes the focus: the game pauses and stays on the desktop, not iconic;
    // when the other window goes, the game has the focus again and runs on.
    const size_t before = game.log().size();
    auto logs = [&](const char* text) {
      return XDesktop::poll(30, [&] { return game.log().find(text, before) != std::string::npos; }, running);
    };
    pid_t other = desktop.spawn({"xmessage", "-center", "another window"});
    ASSERT_GT(other, 0);
    EXPECT_TRUE(logs("Window focus lost.")) << game.log().substr(before);
    EXPECT_TRUE(logs("Changing mode from 3 to 2.")) << game.log().substr(before);
    EXPECT_EQ(desktop.window(DesktopGame::kTitle).state, "Normal");
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    EXPECT_TRUE(logs("Window focus gained.")) << game.log().substr(before);
    EXPECT_TRUE(logs("to 3.")) << game.log().substr(before);
    EXPECT_EQ(desktop.window(DesktopGame::kTitle).state, "Normal");
  }

  // A second start while this one runs is refused, said on standard error.
  EXPECT_EQ(GameFolder::waitExit(game.start(desktop), 60), 1);
  EXPECT_NE(game.errors().find("already running"), std::string::npos) << game.errors();

  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  const std::string log = game.log();
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos) << log;
}
// In windowed mode the window has the mode's size in the middle of the screen.
void windowedAtModeSize(bool bWindowManager) {
  if (const std::string missing = missingTool(bWindowManager); !missing.empty()) GTEST_SKIP() << missing;
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(bWindowManager)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game;
  std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary)
      << "[Qov]\r\ndefaultLanguage=0\r\n[QovGraphics]\r\nbFullScreen=No\r\nscreenWidth=800\r\nscreenHeight=600\r\n";
  pid_t running = game.start(desktop);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log();
  XDesktop::WindowInfo window;
  EXPECT_TRUE(XDesktop::poll(20, [&] {
    window = desktop.window(DesktopGame::kTitle);
    return window.bViewable && window.width == 800 && window.height == 600;
  })) << window.width << "x" << window.height << (window.bViewable ? " viewable" : " not viewable");
  EXPECT_EQ(window.x, (1024 - 800) / 2);
  EXPECT_EQ(window.y, (768 - 600) / 2);
  if (bWindowManager) {
    EXPECT_EQ(window.state, "Normal");
  }
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
}
}  // namespace

TEST(DesktopStartTest, WindowedWithAWindowManagerAtTheModesSize) { windowedAtModeSize(true); }

TEST(DesktopStartTest, WindowedOnABareXServerAtTheModesSize) { windowedAtModeSize(false); }

TEST(DesktopStartTest, WithAWindowManagerTheGameStartsToTheMainMenu) { startsToTheMainMenu(true); }

TEST(DesktopStartTest, OnABareXServerTheGameStartsToTheMainMenu) { startsToTheMainMenu(false); }

// A fatal error's box waits for the player, with the log and its crash copy already written; a
// close signal (a logout, `kill`) ends it and the game, box and all.
TEST(DesktopStartTest, AFatalErrorsBoxEndsOnACloseSignal) {
  if (const std::string missing = missingTool(true); !missing.empty()) GTEST_SKIP() << missing;
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(true)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game;
  std::filesystem::remove(game.root / "QZ5.cfg.static");
  const pid_t running = game.start(desktop);
  ASSERT_TRUE(XDesktop::poll(60, [&] { return desktop.window("Error").bViewable; }, running)) << game.errors();
  EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the box waits for the player";
  const std::string crashLog = readWholeFile((game.dataPath / "3.72" / "crash.QZ5.log").string());
  EXPECT_NE(crashLog.find("File './QZ5.cfg.static' does not exist."), std::string::npos) << crashLog;
  EXPECT_NE(crashLog.find("Forced exit."), std::string::npos) << crashLog;
  kill(running, SIGTERM);
  int status = 0;
  EXPECT_TRUE(XDesktop::poll(10, [&] { return waitpid(running, &status, WNOHANG) == running; }));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(XDesktop::poll(10, [&] { return !desktop.window("Error").bViewable; })) << "the box went with the game";
}
