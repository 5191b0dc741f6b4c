// The game's pointer in the real program on a desktop (Xvfb with openbox), in a window and full
// screen: an absolute pointer (XTEST motion, as a remote desktop or a tablet moves it) puts the
// drawn arrow where it points and a click there chooses a flag of the first start; a mouse the
// game holds in a window stays inside it, and its clicks reach the game, not the desktop.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "e2e/DesktopGame.h"
#include "e2e/NamedPlayer.h"
#include "e2e/SettingsWindowManager.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"
#include "frontend/HstRecord.h"
#include "platform/d3d8/D3D8Display.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

namespace {

enum class PointerScreen { WINDOW, FULL };
const char* pointerScreenName(PointerScreen screen) {
  return screen == PointerScreen::WINDOW ? "in a window" : "full screen";
}

constexpr int kArrowBox = 64;    // side of the square looked at around a point
constexpr int kArrowMargin = 16;  // where the point stands in it, from its top left corner

struct ScreenPoint {
  int x = 0, y = 0;
};

// Tries the step (which takes its own time: moves, clicks, looks) until it holds, for up to the
// seconds of wall time; false when they passed or the game ended.
template <class Step>
bool tryFor(int seconds, pid_t game, Step step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (step()) return true;
    if (waitpid(game, nullptr, WNOHANG) == game) return false;
  }
  return false;
}

// The game on a desktop of its own (1024 x 768 unless given another size), in an 800 x 600 window
// or full screen, at its first start (the flag screen asks for a language) or as a player who
// chose English before.
class PointerGame {
public:
  PointerGame(PointerScreen screen, bool bFirstStart, int desktopWidth = 1024, int desktopHeight = 768)
      : screen(screen), desktopWidth(desktopWidth) {
    desktop.server = {"Xvfb", "-screen", "0", std::to_string(desktopWidth) + "x" + std::to_string(desktopHeight) + "x24"};
    std::ofstream config(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary | std::ios::trunc);
    if (!bFirstStart) config << "[Qov]\r\ndefaultLanguage=0\r\n";
    if (screen == PointerScreen::WINDOW)
      config << "[QovGraphics]\r\nbFullScreen=No\r\nscreenWidth=800\r\nscreenHeight=600\r\n";
  }

  // The desktop, the game, and where it draws once its window is up.
  bool start() {
    if (!manager.startDesktop(desktop, windowManager, managerSettings, game.root)) return (startProblem = "no X display with " + windowManager + " came up"), false;
    pid = game.start(desktop);
    if (pid > 0 && settle(60)) return true;
    const bool bEnded = waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0;  // reaped by settle's poll
    startProblem = pid <= 0 ? "the game did not start" : bEnded ? "the game ended" : "no window";
    return false;
  }
  std::string startProblem;  // why start failed
  // Where the window stands now, once it stays there.
  bool settle(int seconds) { return XDesktop::poll(seconds, [&] { return findArea(); }, pid); }

  // The screen point of a point of the 800 x 600 layout: the picture stands between black bars
  // where the window's aspect differs.
  ScreenPoint screenPoint(int x, int y) const {
    const RECT picture = D3D8Display::letterbox(area.width, area.height, 800, 600);
    return {area.x + picture.left + x * (picture.right - picture.left) / 800,
            area.y + picture.top + y * (picture.bottom - picture.top) / 600};
  }

  void moveTo(ScreenPoint to) const {
    desktop.run("xdotool mousemove " + std::to_string(to.x) + " " + std::to_string(to.y));
  }
  ScreenPoint pointerLocation() const {
    ScreenPoint at{-1, -1};
    std::sscanf(desktop.run("xdotool getmouselocation").c_str(), "x:%d y:%d", &at.x, &at.y);
    return at;
  }
  bool inside(ScreenPoint p) const {
    return p.x >= area.x && p.x < area.x + area.width && p.y >= area.y && p.y < area.y + area.height;
  }

  // Grey pixels of the kArrowBox square whose point `at` lies kArrowMargin pixels in from its top left.
  std::string square(ScreenPoint at) const {
    const std::string side = std::to_string(kArrowBox);
    return desktop.run("import -window root -crop " + side + "x" + side + "+" +
                       std::to_string(at.x - kArrowMargin) + "+" + std::to_string(at.y - kArrowMargin) +
                       " -colorspace Gray -depth 8 gray:- 2>/dev/null");
  }

  // Where the drawn arrow's tip is, relative to `at`: the top left corner of what changes in the
  // square around `at` when the pointer goes from there to `away`, far off. Nothing found when no
  // arrow came or went there.
  std::optional<ScreenPoint> arrowTipNear(ScreenPoint at, ScreenPoint away) const {
    moveTo(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string with = square(at);
    moveTo(away);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string without = square(at);
    if (with.size() != size_t(kArrowBox * kArrowBox) || without.size() != with.size()) return std::nullopt;
    int top = kArrowBox, left = kArrowBox;
    for (int y = 0; y < kArrowBox; ++y) {
      for (int x = 0; x < kArrowBox; ++x) {
        const size_t pixel = size_t(y * kArrowBox + x);
        if (std::abs(int(uint8_t(with[pixel])) - int(uint8_t(without[pixel]))) <= 24) continue;
        top = std::min(top, y);
        left = std::min(left, x);
      }
    }
    if (top == kArrowBox) return std::nullopt;
    return ScreenPoint{left - kArrowMargin, top - kArrowMargin};
  }

  std::string userConfig() const { return readWholeFile((game.dataPath / "3.72" / "QZ5.cfg").string()); }

  // Whether the game's window has the keyboard focus now.
  bool focused() const {
    const std::string focus = desktop.run("xdotool getwindowfocus");
    return !area.id.empty() && std::strtoul(focus.c_str(), nullptr, 10) == std::strtoul(area.id.c_str(), nullptr, 16);
  }

  // For a failure's message: where the system pointer is, what the game said and logged last.
  std::string state() const {
    const ScreenPoint at = pointerLocation();
    const std::string log = game.log();
    return "pointer at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + "), window at (" +
           std::to_string(area.x) + ", " + std::to_string(area.y) + ")\nstandard error:\n" + game.errors() +
           "\nlog end:\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  }

  void expectCleanExit() {
    kill(pid, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(pid, 60), 0);
    EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos) << game.errors();
  }

  PointerScreen screen;
  int desktopWidth;
  std::string windowManager = "openbox";  // set before start
  std::string managerSettings;            // set before start: the window manager's file (twm's -f), else its own
  XDesktop desktop;
  DesktopGame game;
  SettingsWindowManager manager;  // a window manager with the test's settings, ended before the desktop
  pid_t pid = 0;
  XDesktop::WindowInfo area;

private:
  // The window at its size, and where it stays: the window manager places a new window before
  // the game centres it.
  bool findArea() {
    const XDesktop::WindowInfo before = area;
    area = desktop.window(DesktopGame::kTitle);
    const int width = screen == PointerScreen::WINDOW ? 800 : desktopWidth;
    if (!area.bViewable || area.width != width) return false;
    if (area.x == before.x && area.y == before.y && area.id == before.id) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return false;
  }
};

bool hasPointerTools() {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xdpyinfo", "xwininfo", "xprop", "import"})
    if (!XDesktop::hasProgram(tool)) return false;
  return true;
}

// A mouse moved far past the window's right edge (18 steps of 60 pixels) leaves the system
// pointer inside the window, and a click there reaches the game, which keeps the focus.
void expectHeldInside(const PointerGame& player, const std::string& where) {
  SCOPED_TRACE(where);
  const size_t mark = player.game.log().size();
  for (int step = 0; step < 18; ++step) player.desktop.run("xdotool mousemove_relative -- 60 0 sleep 0.05");
  const ScreenPoint held = player.pointerLocation();
  EXPECT_TRUE(player.inside(held)) << "the pointer left the window: (" << held.x << ", " << held.y << ")";
  player.desktop.run("xdotool mousedown 1 sleep 0.15 mouseup 1 sleep 1");
  EXPECT_TRUE(player.focused()) << "a click went to the desktop";
  EXPECT_EQ(player.game.log().find("Window focus lost.", mark), std::string::npos) << player.game.log().substr(mark);
}

// On the first start's flag screen (a plain background), XTEST absolute jumps to three places of
// the picture (away from the flags, whose names show beside them when the arrow is over them):
// the arrow is drawn there each time, within 4 pixels. In two rounds each place is reached from
// both others.
void expectArrowAtJumps(const PointerGame& player, int rounds) {
  const ScreenPoint places[] = {player.screenPoint(120, 100), player.screenPoint(650, 470),
                                player.screenPoint(230, 520)};
  const int order[] = {0, 1, 2, 0, 2, 1};
  const int jumps = std::min(rounds, 2) * 3;
  for (int jump = 0; jump < jumps; ++jump) {
    SCOPED_TRACE("jump " + std::to_string(jump));
    const int next = order[(jump + 1) % jumps];
    const ScreenPoint at = places[order[jump]], away = places[3 - order[jump] - next];
    std::optional<ScreenPoint> tip;
    // The screen fades in after a start: looked at again for a while.
    ASSERT_TRUE(tryFor(30, player.pid, [&] { return (tip = player.arrowTipNear(at, away)).has_value(); }))
        << "no arrow near (" << at.x << ", " << at.y << ")" << player.state();
    EXPECT_LE(std::abs(tip->x), 4) << "the arrow's tip " << tip->x << " pixels right of the pointer";
    EXPECT_LE(std::abs(tip->y), 4) << "the arrow's tip " << tip->y << " pixels below the pointer";
  }
}

// The player's settings with the mouse-speed option at `sensitivity` (0 lowest, 2 the default, 4
// highest), written as the game writes them, into the game's data folder.
void writeSensitivity(const DesktopGame& game, int sensitivity) {
  RecordEngine records;
  {
    HstRecord settings;
    settings.controlSensitivity = sensitivity;
  }  // saved as it goes
  std::filesystem::copy_file(records.dataFolder() + HstRecord::getFileName(),
                             game.dataPath / "3.72" / HstRecord::getFileName(),
                             std::filesystem::copy_options::overwrite_existing);
}

// Clicks at (x, y) of the layout until done() holds, for up to a minute. Out of the window first
// (the menus give the mouse back at the edge), so that the click takes the mouse back where it
// is, whatever way the game follows the pointer.
bool clickUntilDone(const PointerGame& player, int x, int y, const std::function<bool()>& done) {
  return tryFor(60, player.pid, [&] {
    player.desktop.run("xdotool mousemove_relative -- -2000 -2000 sleep 0.2");
    player.moveTo(player.screenPoint(x, y));
    player.desktop.run("xdotool sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 1");
    return done();
  });
}

class PointerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!hasPointerTools())
      GTEST_SKIP() << "Xvfb, openbox, xdotool, x11-utils or imagemagick is missing (scripts/install-deps.sh)";
  }
};

}  // namespace

// On the first start's flag screen the arrow is drawn where XTEST absolute jumps put the pointer;
// then a jump onto the French flag and a click choose French.
TEST_F(PointerTest, AbsolutePointerPutsTheArrowThereAndAClickChoosesAFlag) {
  for (const PointerScreen screen : {PointerScreen::WINDOW, PointerScreen::FULL}) {
    SCOPED_TRACE(pointerScreenName(screen));
    PointerGame player(screen, true);
    ASSERT_TRUE(player.start()) << "no free X display, or no window: " << player.state();
    ASSERT_TRUE(player.game.waitForLog("Multilanguage mode (-1).", 60, player.pid)) << player.game.log();
    ASSERT_TRUE(player.settle(20)) << player.state();
    expectArrowAtJumps(player, 1);
    const ScreenPoint french = player.screenPoint(400, 225);
    const bool bChosen = tryFor(30, player.pid, [&] {
      player.moveTo(french);
      player.desktop.run("xdotool sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 0.5");
      return player.userConfig().find("defaultLanguage=1\r\n") != std::string::npos;
    });
    EXPECT_TRUE(bChosen) << player.userConfig() << player.state();
    player.expectCleanExit();
  }
}

// A window holds the mouse on the start-up screens and in a solo game: a mouse moved far past the
// window's right edge leaves the pointer inside, and a click there reaches the game, which keeps
// the focus and plays on. The pause box gives the mouse back at its edge: one step out leaves the system pointer at the arrow's
// place on the window's edge, where a click takes the mouse back.
TEST_F(PointerTest, WindowHeldMouseStaysInsideAndItsClicksReachTheGame) {
  PointerGame player(PointerScreen::WINDOW, false);
  writeNamedPlayer(player.game, "Ada");
  ASSERT_TRUE(player.start()) << "no free X display, or no window: " << player.state();
  // The start-up screens hold the mouse from the first frame on, before anything was clicked.
  ASSERT_TRUE(player.game.waitForLog("Global initialization complete", 60, player.pid)) << player.state();
  ASSERT_TRUE(player.settle(20)) << player.state();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  expectHeldInside(player, "on a start-up screen");
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(player.desktop, player.game, 120, player.pid)) << player.game.log();
  const auto clickUntil = [&](int x, int y, const std::function<bool()>& done) {
    return clickUntilDone(player, x, y, done);
  };
  const auto logShows = [&](const std::string& text) {
    return [&player, text] { return player.game.log().find(text) != std::string::npos; };
  };
  // Start game: the start screen's first choice (Fly solo) lights a square where the menu is dark.
  const ScreenPoint solo = player.screenPoint(200, 149);
  const auto soloShown = [&] { return player.desktop.meanBrightness(solo.x - 26, solo.y - 26, 52, 52) > 40; };
  ASSERT_TRUE(clickUntil(400, 349, soloShown)) << player.state();
  ASSERT_TRUE(clickUntil(699, 549, logShows("Starting net manager for gametype"))) << player.state();  // Next
  ASSERT_TRUE(clickUntil(699, 549, logShows("ContextNetManager::onStateChange(): State=7"))) << player.state();
  std::this_thread::sleep_for(std::chrono::seconds(1));

  const size_t mark = player.game.log().size();
  expectHeldInside(player, "in a solo game");

  // Escape until the pause box shows (a lit panel where the game is dark); the first moments of
  // play may not take it yet.
  const ScreenPoint panel = player.screenPoint(240, 320);
  ASSERT_TRUE(tryFor(30, player.pid, [&] {
    player.desktop.run("xdotool keydown Escape sleep 0.15 keyup Escape sleep 1");
    return player.desktop.meanBrightness(panel.x - 15, panel.y - 15, 30, 30) > 40;
  }));
  const ScreenPoint edge{player.area.x, player.screenPoint(100, 300).y};
  player.moveTo(player.screenPoint(100, 300));
  player.desktop.run("xdotool sleep 0.5 mousemove_relative -- -400 0 sleep 0.5");
  const ScreenPoint given = player.pointerLocation();
  EXPECT_NEAR(given.x, edge.x, 2) << "given back at the arrow's place on the left edge";
  EXPECT_NEAR(given.y, edge.y, 2);
  player.desktop.run("xdotool mousemove_relative -- -50 0 sleep 0.3");
  EXPECT_NEAR(player.pointerLocation().x, edge.x - 50, 2) << "the system pointer is free";
  player.desktop.run("xdotool mousemove_relative -- 50 0 sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 1");
  EXPECT_TRUE(player.focused()) << "the click on the window's edge went to the desktop";
  EXPECT_EQ(player.game.log().find("Window focus lost.", mark), std::string::npos) << player.game.log().substr(mark);
  player.expectCleanExit();
}

// At the lowest and the highest mouse speed, in a window and full screen (also on a wide desktop,
// the picture between black bars), absolute jumps still put the arrow where they point, each
// place twice, reached from different places; a mouse's relative motion after a jump is scaled
// by the speed (the system pointer follows the arrow).
TEST_F(PointerTest, SensitivityLeavesAbsoluteJumpsWhereTheyPoint) {
  struct Case {
    PointerScreen screen;
    int sensitivity;
    double speed;
    int desktopWidth = 1024, desktopHeight = 768;
  } const cases[] = {{PointerScreen::WINDOW, 0, 0.5},
                     {PointerScreen::WINDOW, 4, 1.5},
                     {PointerScreen::FULL, 0, 0.5},
                     {PointerScreen::FULL, 4, 1.5},
                     {PointerScreen::FULL, 4, 1.5, 1280, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(pointerScreenName(c.screen)) + ", sensitivity " + std::to_string(c.sensitivity) +
                 ", desktop " + std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight));
    PointerGame player(c.screen, true, c.desktopWidth, c.desktopHeight);
    writeSensitivity(player.game, c.sensitivity);
    ASSERT_TRUE(player.start()) << "no free X display, or no window: " << player.state();
    ASSERT_TRUE(player.game.waitForLog("Multilanguage mode (-1).", 60, player.pid)) << player.game.log();
    ASSERT_TRUE(player.settle(20)) << player.state();
    expectArrowAtJumps(player, 2);
    const ScreenPoint from = player.screenPoint(300, 300);
    player.moveTo(from);
    player.desktop.run("xdotool sleep 0.4 mousemove_relative -- 100 -60 sleep 0.4");
    const ScreenPoint to = player.pointerLocation();
    EXPECT_NEAR(to.x - from.x, 100 * c.speed, 3) << "a mouse's step at speed " << c.speed << player.state();
    EXPECT_NEAR(to.y - from.y, -60 * c.speed, 3) << "a mouse's step at speed " << c.speed;
    player.expectCleanExit();
  }
}

// A window manager of a desktop, and whether a click on its desktop takes the focus from the
// window (openbox gives the focus on a click and takes it to the desktop; twm gives it by the
// pointer's place, so it went with the pointer already; icewm keeps it where it was). twm with
// NoTitleFocus sets no focus at all: the keyboard goes to the window under the pointer, which
// tells a window nothing of a focus of its own.
struct WindowManager {
  const char* name;
  const char* program;
  bool bDesktopTakesFocus;
  const char* settings = "";  // the file it is started with; "" for its own defaults
};

// Start game in the main menu: the start screen's first choice (Fly solo) lights a square where
// the menu is dark.
constexpr int kStartGameX = 400, kStartGameY = 349;
bool startScreenShows(const PointerGame& player) {
  const ScreenPoint solo = player.screenPoint(200, 149);
  return player.desktop.meanBrightness(solo.x - 26, solo.y - 26, 52, 52) > 40;
}

class PointerWindowManagerTest : public ::testing::TestWithParam<WindowManager> {
protected:
  void SetUp() override {
    if (!hasPointerTools())
      GTEST_SKIP() << "Xvfb, openbox, xdotool, x11-utils or imagemagick is missing (scripts/install-deps.sh)";
    // Installed by scripts/install-deps.sh with the other tools: missing, the test fails.
    ASSERT_TRUE(XDesktop::hasProgram(GetParam().program)) << GetParam().program << " is missing (scripts/install-deps.sh)";
  }

  // The game in a window under the window manager, in the main menu with the player Ada, named on
  // an earlier start.
  static void toTheMainMenuAsAda(PointerGame& player, const WindowManager& manager) {
    writeNamedPlayer(player.game, "Ada");
    player.windowManager = manager.program;
    player.managerSettings = manager.settings;
    ASSERT_TRUE(player.start()) << player.startProblem << ": " << player.state();
    ASSERT_TRUE(player.game.waitForLog("Global initialization complete", 60, player.pid)) << player.state();
    ASSERT_TRUE(player.settle(20)) << player.state();
    ASSERT_TRUE(XDesktop::poll(30, [&] { return player.desktop.window(DesktopGame::kTitle).bFramed && player.settle(1); },
                               player.pid))
        << "the window manager did not take the window: " << player.state();
    ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(player.desktop, player.game, 120, player.pid)) << player.game.log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
};

// Where a menu or the pause box gave the mouse back, a click on the desktop (which may take the
// focus away); then one click on a button in the window takes the mouse back and acts, whatever
// the window manager's focus rule: in the main menu (Start game shows the start screen) and on the
// pause box of a solo game (Resume game closes it).
TEST_P(PointerWindowManagerTest, FirstClickBackInTheWindowActsAfterTheDesktopWasClicked) {
  PointerGame player(PointerScreen::WINDOW, false);
  ASSERT_NO_FATAL_FAILURE(toTheMainMenuAsAda(player, GetParam()));
  // As a player's pointer does, it comes into the window from the desktop: a window manager that
  // gives the focus by the pointer's place gives it to the window now.
  player.desktop.run("xdotool mousemove 10 10 sleep 0.5");
  player.moveTo(player.screenPoint(100, 300));

  // The pointer leaves the window at its left edge (given back there), then a click on the
  // desktop's corner; one quick click on (x, y) of the layout follows (its press and release
  // reach the game together, before any focus the click brings). False when the window still has
  // the focus where the desktop's click should have taken it.
  const auto clickBackOnce = [&](int x, int y) {
    const size_t mark = player.game.log().size();
    player.moveTo(player.screenPoint(100, 300));
    player.desktop.run("xdotool sleep 0.5 mousemove_relative -- -400 0 sleep 0.5 mousemove 10 10 sleep 0.3 "
                       "mousedown 1 sleep 0.15 mouseup 1");
    const bool bLost = !GetParam().bDesktopTakesFocus || XDesktop::poll(10, [&] {
      return player.game.log().find("Window focus lost.", mark) != std::string::npos;
    }, player.pid);
    player.moveTo(player.screenPoint(x, y));
    player.desktop.run("xdotool sleep 0.3 click 1 sleep 0.5");
    return bLost;
  };
  struct Case {
    const char* name;
    int x, y;                    // the button
    int lookX, lookY, lookSide;  // where the button's outcome shows
    bool bLit;                   // lit there once it acted, else dark
  };
  const Case menu{"Start game in the main menu", kStartGameX, kStartGameY, 200, 149, 52, true};
  const Case pause{"Resume game on the pause box", 400, 275, 240, 320, 30, false};
  const auto expectOneClickActs = [&](const Case& c) {
    SCOPED_TRACE(c.name);
    const ScreenPoint look = player.screenPoint(c.lookX, c.lookY);
    const auto acted = [&] {
      const double brightness = player.desktop.meanBrightness(look.x - c.lookSide / 2, look.y - c.lookSide / 2,
                                                              c.lookSide, c.lookSide);
      return c.bLit ? brightness > 40 : brightness <= 40;
    };
    ASSERT_FALSE(acted()) << "it showed before the click";
    ASSERT_TRUE(clickBackOnce(c.x, c.y)) << "the click on the desktop did not take the focus: " << player.state();
    ASSERT_TRUE(XDesktop::poll(20, acted, player.pid)) << "one click did not act: " << player.state();
    EXPECT_TRUE(player.focused()) << "the window did not get the focus back";
  };
  // A click that did not act leaves the game elsewhere than the steps below expect: they are not tried.
  ASSERT_NO_FATAL_FAILURE(expectOneClickActs(menu));

  const auto clickUntil = [&](int x, int y, const std::function<bool()>& done) {
    return clickUntilDone(player, x, y, done);
  };
  const auto logShows = [&](const std::string& text) {
    return [&player, text] { return player.game.log().find(text) != std::string::npos; };
  };
  ASSERT_TRUE(clickUntil(699, 549, logShows("Starting net manager for gametype"))) << player.state();  // Next
  ASSERT_TRUE(clickUntil(699, 549, logShows("ContextNetManager::onStateChange(): State=7"))) << player.state();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const ScreenPoint panel = player.screenPoint(pause.lookX, pause.lookY);
  ASSERT_TRUE(tryFor(30, player.pid, [&] {
    player.desktop.run("xdotool keydown Escape sleep 0.15 keyup Escape sleep 1");
    return player.desktop.meanBrightness(panel.x - 15, panel.y - 15, 30, 30) > 40;
  })) << "no pause box";
  ASSERT_NO_FATAL_FAILURE(expectOneClickActs(pause));
  player.expectCleanExit();
}

// The mouse held in the main menu, another window takes the focus (a message that pops up, a
// keyboard shortcut); the pointer goes onto Start game in the window, and one click there gives
// the window the focus back and acts there, not where the arrow stood when the focus went.
TEST_P(PointerWindowManagerTest, FirstClickActsAfterAnotherWindowTookTheFocusFromTheHeldMouse) {
  PointerGame player(PointerScreen::WINDOW, false);
  ASSERT_NO_FATAL_FAILURE(toTheMainMenuAsAda(player, GetParam()));
  // A click where the menu has nothing: the window has the focus and holds the mouse there.
  ASSERT_TRUE(tryFor(20, player.pid, [&] {
    player.moveTo(player.screenPoint(100, 300));
    player.desktop.run("xdotool sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 0.5");
    return player.focused();
  })) << "the window has no focus with the pointer on it: " << player.state();
  ASSERT_FALSE(startScreenShows(player)) << "it showed before the click";

  const size_t mark = player.game.log().size();
  const pid_t other = player.desktop.spawn({"xmessage", "-title", "qz5-other-window", "-geometry", "+0+0", "elsewhere"});
  ASSERT_GT(other, 0) << "no xmessage (x11-utils)";
  const auto focusLost = [&] { return player.game.log().find("Window focus lost.", mark) != std::string::npos; };
  const bool bTaken = tryFor(20, player.pid, [&] {
    const std::string id = player.desktop.window("qz5-other-window").id;
    if (!id.empty() && player.desktop.window("qz5-other-window").bViewable)
      player.desktop.run("xdotool windowfocus " + id + " sleep 0.5");
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return focusLost();
  });
  EXPECT_TRUE(bTaken) << "the other window did not take the focus: " << player.state();
  player.moveTo(player.screenPoint(kStartGameX, kStartGameY));
  player.desktop.run("xdotool sleep 0.5 mousedown 1 sleep 0.15 mouseup 1");
  EXPECT_TRUE(XDesktop::poll(20, [&] { return startScreenShows(player); }, player.pid))
      << "one click did not act: " << player.state();
  EXPECT_TRUE(player.focused()) << "the window did not get the focus back";
  kill(other, SIGTERM);
  waitpid(other, nullptr, 0);
  player.expectCleanExit();
}

// Keys act once the pointer is back over the window, as clicks do: on the start screen, the
// pointer leaves the window for the desktop and comes back (no click), and Escape takes the game
// back to the main menu. Where the keyboard follows the pointer (twm with NoTitleFocus), the
// window takes the focus as the pointer comes in.
TEST_P(PointerWindowManagerTest, KeysActOnceThePointerIsBackOverTheWindow) {
  PointerGame player(PointerScreen::WINDOW, false);
  ASSERT_NO_FATAL_FAILURE(toTheMainMenuAsAda(player, GetParam()));
  ASSERT_TRUE(clickUntilDone(player, kStartGameX, kStartGameY, [&] { return startScreenShows(player); }))
      << "Start game did not act: " << player.state();
  player.moveTo(player.screenPoint(100, 300));
  player.desktop.run("xdotool sleep 0.5 mousemove_relative -- -400 0 sleep 0.5 mousemove 10 10 sleep 0.5");
  player.moveTo(player.screenPoint(100, 300));
  player.desktop.run("xdotool sleep 0.5 keydown Escape sleep 0.15 keyup Escape");
  EXPECT_TRUE(XDesktop::poll(20, [&] { return !startScreenShows(player); }, player.pid))
      << "Escape did not act with the pointer back over the window: " << player.state();
  player.expectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PointerWindowManagerTest,
                         ::testing::Values(WindowManager{"openbox", "openbox", true}, WindowManager{"twm", "twm", true},
                                           WindowManager{"twmNoTitleFocus", "twm", false,
                                                         "NoGrabServer\nDecorateTransients\nNoTitleFocus\n"},
                                           WindowManager{"icewm", "icewm", false}),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return std::string(info.param.name); });
