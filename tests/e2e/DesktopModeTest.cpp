// Full screen on an X server that offers several display modes (Xvnc, as a remote desktop runs
// one), and under window managers that know no full-screen hint (twm): the game draws at its resolution (800 x 600) scaled into a window at the desktop's own
// mode, so the desktop keeps its mode while the game runs and after it ends, by the main menu's
// Quit, by SIGTERM or by SIGKILL; where the aspects differ the picture keeps its own between
// black bars.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "e2e/DesktopGame.h"
#include "e2e/NamedPlayer.h"
#include "e2e/SettingsWindowManager.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"

namespace {

enum class GameEnd { MENU_QUIT, SIGNAL_TERM, SIGNAL_KILL };
const char* gameEndName(GameEnd end) {
  return end == GameEnd::MENU_QUIT ? "Quit in the main menu" : end == GameEnd::SIGNAL_TERM ? "SIGTERM" : "SIGKILL";
}

// Tries the step (which takes its own time: clicks, keys, looks) until it holds, for up to the
// seconds of wall time; false when they passed or the game ended.
bool tryFor(int seconds, pid_t game, const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && waitpid(game, nullptr, WNOHANG) == 0)
    if (step()) return true;
  return false;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

// The game, full screen at 800 x 600, on a VNC desktop of the size given, for a player named on an
// earlier start: the main menu asks for no name (keys typed as it opens would be lost to a race
// with the name box's first frame).
class FullScreenGame {
public:
  FullScreenGame(const std::string& geometry, bool bWindowManager) : bWindowManager(bWindowManager) {
    desktop.server = {"Xvnc", "-geometry", geometry, "-depth", "24", "-SecurityTypes", "None", "-rfbport", "-1"};
    std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary | std::ios::app)
        << "[QovGraphics]\r\nbFullScreen=Yes\r\nscreenWidth=800\r\nscreenHeight=600\r\n";
    writeNamedPlayer(game, "Ada");
  }

  bool startDesktop() { return desktop.start(bWindowManager); }
  // With that window manager ("" for none), started with its settings where given.
  bool startDesktopWith(const std::string& program, const std::string& settings) {
    return manager.startDesktop(desktop, program, settings, game.root);
  }

  // The game up to its loop, its window shown.
  bool start() {
    pid = game.start(desktop);
    return pid > 0 && game.waitForLog("Global initialization complete", 90, pid) &&
           XDesktop::poll(30, [&] { return desktop.window(DesktopGame::kTitle).bViewable; }, pid);
  }

  // Whether the game's window comes to cover the whole screen of the size given.
  bool coversTheScreen(int width, int height) const {
    return XDesktop::poll(20, [&] {
      const XDesktop::WindowInfo window = desktop.window(DesktopGame::kTitle);
      return window.x == 0 && window.y == 0 && window.width == width && window.height == height;
    });
  }

  // The screen's mode as RandR reports it ("1024 x 768"), or "" when it could not be read.
  std::string screenMode() const {
    const std::string text = desktop.run("xrandr --current 2>/dev/null");
    const size_t at = text.find("current ");
    if (at == std::string::npos) return "";
    return text.substr(at + 8, text.find(',', at) - at - 8);
  }

  // The bounding box of what is not black on the screen, and the brightest pixel outside it.
  Box litBox(int width, int height) const {
    const std::string gray = desktop.run("import -window root -colorspace Gray -depth 8 gray:- 2>/dev/null");
    Box box{width, height, 0, 0};
    if (gray.size() != size_t(width) * size_t(height)) return {};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (uint8_t(gray[size_t(y) * size_t(width) + size_t(x)]) <= kBlack) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    return box;
  }

  // Ends the game the way given; its exit code (-2: a signal).
  int end(GameEnd how) {
    switch (how) {
      case GameEnd::MENU_QUIT: quitFromTheMainMenu(); break;
      case GameEnd::SIGNAL_TERM: kill(pid, SIGTERM); break;
      case GameEnd::SIGNAL_KILL: kill(pid, SIGKILL); break;
    }
    return GameFolder::waitExit(pid, 60);
  }

  std::string state() const {
    const std::string log = game.log();
    return "mode " + screenMode() + "\nstandard error:\n" + game.errors() + "\nlog end:\n" +
           log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  }

  // From the main menu into a solo game (the picture scaled to 1024 x 768): Start game until the
  // start screen's first choice lights, then Next twice, each clicked until it was taken.
  bool toASoloGame() {
    const auto clickUntil = [&](int x, int y, const std::function<bool()>& done) {
      return tryFor(60, pid, [&] {
        DesktopGame::click(desktop, x, y);
        desktop.run("sleep 1");
        return done();
      });
    };
    const auto logged = [&](const std::string& text) {
      return [this, text] { return game.log().find(text) != std::string::npos; };
    };
    return clickUntil(400, 349, [&] { return desktop.meanBrightness(256 - 33, 190 - 33, 66, 66) > 40; }) &&
           clickUntil(699, 549, logged("Starting net manager for gametype")) &&
           clickUntil(699, 549, logged("ContextNetManager::onStateChange(): State=7"));
  }

  static constexpr int kBlack = 8;  // the brightest grey that counts as black
  XDesktop desktop;
  DesktopGame game;
  SettingsWindowManager manager;  // a window manager with the test's settings, ended before the desktop
  pid_t pid = 0;

private:
  // Past the start-up screens, then a click on Quit (the menu's bottom left corner) until the game
  // ends.
  void quitFromTheMainMenu() {
    if (!startupSkip::pressFireToTheMainMenu(desktop, game, 120, pid)) return;
    // The process is left to waitExit to reap: the log tells when it ends.
    XDesktop::poll(60, [&] {
      DesktopGame::click(desktop, 100, 550);
      return game.waitForLog("Done. Clean exit.", 2);
    });
  }

  bool bWindowManager;
};

// The HUD's bottom-left panel (lives, missiles, firepower, food) on a 1024 x 768 screen, looked at
// in one column of its rows from 700 down: a bright top edge near row 707, lit rows below it, and
// its bright bottom edge in the screen's last rows. A window pushed down by a title bar shows the
// panel's top edge lower and loses its bottom edge below the screen.
bool hudPanelIsWhole(const XDesktop& desktop) {
  constexpr int kFirst = 700, kRows = 68, kBright = 100;
  const std::string column = desktop.run("import -window root -crop 1x" + std::to_string(kRows) + "+120+" +
                                         std::to_string(kFirst) + " -colorspace Gray -depth 8 gray:- 2>/dev/null");
  if (column.size() != size_t(kRows)) return false;
  const auto grey = [&](int row) { return int(uint8_t(column[size_t(row - kFirst)])); };
  int top = kFirst;
  while (top < kFirst + 16 && grey(top) < kBright) ++top;
  if (top == kFirst + 16) return false;
  for (int row = top; row < kFirst + kRows; ++row)
    if (grey(row) <= FullScreenGame::kBlack) return false;
  return std::max({grey(764), grey(765), grey(766), grey(767)}) >= kBright;
}

bool hasVncTools() {
  for (const char* tool : {"Xvnc", "xrandr", "xdotool", "xdpyinfo", "xwininfo", "xprop", "import", "openbox"})
    if (!XDesktop::hasProgram(tool)) return false;
  return true;
}

class DesktopModeTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!hasVncTools())
      GTEST_SKIP() << "Xvnc, xrandr, xdotool, x11-utils, imagemagick or openbox is missing (scripts/install-deps.sh)";
  }
};

}  // namespace

// A desktop at 1024 x 768 with 800 x 600 on offer and no window manager (a bare remote
// desktop): full screen at 800 x 600 covers it at 1024 x 768, and however the game ends the
// desktop stays at 1024 x 768.
TEST_F(DesktopModeTest, FullScreenKeepsTheDesktopModeHoweverTheGameEnds) {
  for (const GameEnd how : {GameEnd::MENU_QUIT, GameEnd::SIGNAL_TERM, GameEnd::SIGNAL_KILL}) {
    SCOPED_TRACE(gameEndName(how));
    FullScreenGame player("1024x768", false);
    ASSERT_TRUE(player.startDesktop()) << "no free X display (QZ5_TEST_X_DISPLAYS)";
    const std::string before = player.screenMode();
    ASSERT_EQ(before, "1024 x 768");
    ASSERT_NE(player.desktop.run("xrandr --current").find("800x600"), std::string::npos) << "800 x 600 on offer";
    ASSERT_TRUE(player.start()) << player.state();
    EXPECT_EQ(player.screenMode(), before) << "while the game runs";
    // Where it does not cover, the menu's Quit is not where the clicks go: the ends are not tried.
    ASSERT_TRUE(player.coversTheScreen(1024, 768)) << player.state();
    const int exitCode = player.end(how);
    if (how != GameEnd::SIGNAL_KILL) {
      EXPECT_EQ(exitCode, 0) << player.state();
      EXPECT_NE(player.game.log().find("Done. Clean exit."), std::string::npos) << player.state();
    }
    EXPECT_EQ(player.screenMode(), before) << "after the game ended";
  }
}

// Desktops wider than 4:3, with a window manager: the 800 x 600 picture (a first start's, or the
// saved mode) fills the screen's height in the middle, between black bars; the desktop keeps its
// mode. Xvfb offers only the desktop's own mode, Xvnc many: the game is offered the 4:3 sizes it
// can show whatever the server lists.
TEST_F(DesktopModeTest, WideScreenFullScreenPictureIsAspectKeptBetweenBlackBars) {
  const struct {
    const char* server;
    int width, height;
    bool bFirstStart;  // no saved graphics settings: full screen at 800 x 600 is the default
  } rows[] = {
      {"Xvnc", 1280, 720, false},
      {"Xvfb", 1920, 1080, true},
      {"Xvfb", 1366, 768, true},
      {"Xvfb", 2560, 1080, false},
  };
  for (const auto& row : rows) {
    const std::string geometry = std::to_string(row.width) + "x" + std::to_string(row.height);
    SCOPED_TRACE(std::string(row.server) + " " + geometry + (row.bFirstStart ? ", first start" : ", saved"));
    FullScreenGame player(geometry, true);
    if (std::string(row.server) == "Xvfb") player.desktop.server = {"Xvfb", "-screen", "0", geometry + "x24"};
    if (row.bFirstStart)
      std::ofstream(player.game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary | std::ios::trunc) << "[Qov]\r\ndefaultLanguage=0\r\n";
    ASSERT_TRUE(player.startDesktop()) << "no free X display (QZ5_TEST_X_DISPLAYS)";
    ASSERT_TRUE(player.start()) << player.state();
    EXPECT_TRUE(player.coversTheScreen(row.width, row.height)) << player.state();
    ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(player.desktop, player.game, 120, player.pid)) << player.state();
    // The menu fades in: looked at until its picture reaches the top and bottom rows.
    Box lit;
    const bool bFilled = XDesktop::poll(
        30,
        [&] {
          lit = player.litBox(row.width, row.height);
          return lit.top <= 2 && lit.bottom >= row.height - 2;
        },
        player.pid);
    EXPECT_TRUE(bFilled) << "lit from row " << lit.top << " to " << lit.bottom;
    const int pictureWidth = row.height * 4 / 3;
    EXPECT_NEAR(lit.left, (row.width - pictureWidth) / 2, 2) << player.game.log();
    EXPECT_NEAR(lit.right, (row.width + pictureWidth) / 2, 2) << player.game.log();
    EXPECT_EQ(player.screenMode(), std::to_string(row.width) + " x " + std::to_string(row.height));
    kill(player.pid, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(player.pid, 60), 0) << player.state();
  }
}

// One X screen of 2560 x 1024 that is two monitors of 1280 x 1024 side by side (RandR monitors, as
// a desktop of two outputs has them), under a window manager that carries out the full-screen
// hint (openbox) and one that knows none (twm): full screen covers one monitor, never the seam,
// and the 4:3 picture keeps its shape there between black bars (1280 x 960).
TEST_F(DesktopModeTest, FullScreenOnTwoMonitorsCoversTheMonitorTheWindowIsOn) {
  for (const char* manager : {"twm", "openbox"}) {
    SCOPED_TRACE(manager);
    FullScreenGame player("2560x1024", false);
    ASSERT_TRUE(player.startDesktopWith(manager, "")) << "no X display with " << manager;
    player.desktop.run("xrandr --setmonitor left 1280/338x1024/270+0+0 VNC-0");
    player.desktop.run("xrandr --setmonitor right 1280/338x1024/270+1280+0 none");
    const std::string monitors = player.desktop.run("xrandr --listmonitors");
    ASSERT_NE(monitors.find("right"), std::string::npos) << "no second monitor: " << monitors;
    ASSERT_TRUE(player.start()) << player.state();
    XDesktop::WindowInfo window;
    const bool bCovers = XDesktop::poll(
        30,
        [&] {
          window = player.desktop.window(DesktopGame::kTitle);
          return window.bViewable && (window.x == 0 || window.x == 1280) && window.y == 0 && window.width == 1280 &&
                 window.height == 1024;
        },
        player.pid);
    ASSERT_TRUE(bCovers) << "window at (" << window.x << ", " << window.y << ") " << window.width << " x "
                         << window.height << "\n" << player.state();
    ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(player.desktop, player.game, 120, player.pid)) << player.state();
    Box lit;
    const bool bFilled = XDesktop::poll(
        30,
        [&] {
          lit = player.litBox(2560, 1024);
          return lit.right - lit.left >= 1276;
        },
        player.pid);
    EXPECT_TRUE(bFilled) << "lit from column " << lit.left << " to " << lit.right;
    EXPECT_NEAR(lit.left, window.x, 2);
    EXPECT_NEAR(lit.right, window.x + 1280, 2);
    EXPECT_NEAR(lit.top, 32, 2);
    EXPECT_NEAR(lit.bottom, 992, 2);
    kill(player.pid, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(player.pid, 60), 0) << player.state();
  }
}

// A window manager that does not carry out the full-screen hint (twm knows none, with or without
// its focus given), or one that does (icewm, openbox: the window stays in a frame of theirs, which
// then shows nothing of its own).
struct FullScreenManager {
  const char* name;
  const char* program;
  const char* settings;  // twm's file; "" for its own defaults
};

class FullScreenWindowManagerTest : public ::testing::TestWithParam<FullScreenManager> {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "xwininfo", "xprop", "import", "xmessage"})
      if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh)";
    ASSERT_TRUE(XDesktop::hasProgram(GetParam().program)) << GetParam().program << " is missing (scripts/install-deps.sh)";
  }
};

// The game full screen on a 1024 x 768 desktop under the window manager, at a first start (no
// saved graphics settings: full screen is the default) and with full screen saved: the window
// stands at the screen's origin at its size (no title bar above it), and in
// a solo game the HUD's bottom row (lives, missiles, firepower, food) is on the screen's bottom
// rows. Where a title bar pushed the window down, those rows showed the dark playfield above it.
TEST_P(FullScreenWindowManagerTest, FullScreenCoversTheScreenAndTheHudsBottomRowIsWhole) {
  for (const bool bSaved : {false, true}) {
    SCOPED_TRACE(bSaved ? "full screen saved" : "first start");
    FullScreenGame player("1024x768", false);
    player.desktop.server = {"Xvfb", "-screen", "0", "1024x768x24"};
    if (!bSaved) std::ofstream(player.game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary | std::ios::trunc) << "[Qov]\r\ndefaultLanguage=0\r\n";
    ASSERT_TRUE(player.startDesktopWith(GetParam().program, GetParam().settings)) << "no X display with " << GetParam().name;
    ASSERT_TRUE(player.start()) << player.state();
    XDesktop::WindowInfo window;
    // Each look runs three X tools, which take seconds on a loaded machine: bounded by the clock.
    const bool bCovers = tryFor(30, player.pid, [&] {
      window = player.desktop.window(DesktopGame::kTitle);
      if (window.bViewable && window.x == 0 && window.y == 0 && window.width == 1024 && window.height == 768)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return false;
    });
    ASSERT_TRUE(bCovers) << "window at (" << window.x << ", " << window.y << ") " << window.width << " x "
                         << window.height << (window.bFramed ? ", in a frame" : "") << "\n" << player.state();
    ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(player.desktop, player.game, 120, player.pid)) << player.state();
    ASSERT_TRUE(player.toASoloGame()) << player.state();
    // The cut-scenes before the first wave skipped with Space until the HUD shows.
    const bool bHudWhole = tryFor(60, player.pid, [&] {
      if (hudPanelIsWhole(player.desktop)) return true;
      player.desktop.run("xdotool keydown space sleep 0.2 keyup space sleep 0.5");
      return false;
    });
    EXPECT_TRUE(bHudWhole) << "the HUD's bottom panel is not whole on the screen's bottom rows\n" << player.state();
    kill(player.pid, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(player.pid, 60), 0) << player.state();
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FullScreenWindowManagerTest,
                         ::testing::Values(FullScreenManager{"twm", "twm", ""},
                                           FullScreenManager{"twmNoTitleFocus", "twm",
                                                             "NoGrabServer\nDecorateTransients\nNoTitleFocus\n"},
                                           FullScreenManager{"icewm", "icewm", ""},
                                           FullScreenManager{"openbox", "openbox", ""},
                                           FullScreenManager{"fvwm", "fvwm", ""}),
                         [](const ::testing::TestParamInfo<FullScreenManager>& info) { return std::string(info.param.name); });
