// Games in the background, in the real program. A host in a window and a joiner in full screen,
// each on a desktop of its own (Xvfb with openbox), play a LAN game in a network namespace of the
// test's own; another window takes the host's focus for ten seconds, then the joiner's, whose SDL
// iconifies its full-screen window as the focus goes (SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS=1, as a
// player may have set it). Both go on ticking, sending and drawing, and nobody is dropped. A solo
// game in the background pauses: its picture stands still and its clock does not run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NetSessionPeer.h"
#include "e2e/DesktopGame.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "support/RecordFiles.h"

namespace {

constexpr double AWAY_SECONDS = 10.0;
constexpr int FOCUS_STEP_WALL = 60;  // seconds any one step may take in wall time

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The first mode-change request at or after `from` in the log; npos where there is none.
size_t requestAfter(const std::string& log, size_t from) { return log.find("Change request from ", from); }

// The engine time a mode-change request was logged with ("... (t=12.345).").
double requestTime(const std::string& log, size_t request) {
  const size_t time = log.find("(t=", request);
  return time == std::string::npos ? -1.0 : std::atof(log.c_str() + time + 3);
}

// The time keeper's total of discarded seconds as last logged before `at` (0 before any).
double discardedBefore(const std::string& log, size_t at) {
  const std::string mark = "iscarded time is now ";  // after a pause ("D") or a stall ("d")
  const size_t found = log.rfind(mark, at);
  return found == std::string::npos ? 0.0 : std::atof(log.c_str() + found + mark.size());
}

// Seconds taken off the clock by the pauses that ended between `from` and `to`: each end logs the
// new total, which grew by the pause alone (no stall is discarded while a pause is).
double pausesEndedBetween(const std::string& log, size_t from, size_t to) {
  const std::string mark = "Discarded time is now ";
  double seconds = 0.0;
  for (size_t at = log.find(mark, from); at < to; at = log.find(mark, at + mark.size()))
    seconds += std::atof(log.c_str() + at + mark.size()) - discardedBefore(log, at);
  return seconds;
}

// Engine seconds that passed from the mode change on the first loss of the focus after `from` to
// the one on its return; none before the one on the return is complete. A logged time has the
// stalls before it taken off already, but a pause is taken off when it ends, after the request on
// the return logged the time: only that is taken off.
std::optional<double> engineSecondsAway(const std::string& log, size_t from) {
  const size_t lost = requestAfter(log, log.find("Window focus lost.", from));
  const size_t back = requestAfter(log, log.find("Window focus gained.", lost));
  const size_t complete = log.find("Mode change complete.", back);
  if (complete == std::string::npos) return std::nullopt;
  return requestTime(log, back) - requestTime(log, lost) - pausesEndedBetween(log, lost, complete);
}

enum class Screen { FULL, WINDOW };

// One player: the real program on a desktop of its own, full screen or in an 800 x 600 window,
// with the files of a player who has played before (a profile of the name, the network wizard
// done).
class DesktopPlayer {
public:
  explicit DesktopPlayer(const std::string& name, Screen screen = Screen::FULL)
      : name(name), game(name), screen(screen) {
    writePlayerFiles(screen);
  }
  ~DesktopPlayer() {
    if (xmessage > 0) kill(xmessage, SIGTERM), waitpid(xmessage, nullptr, 0);
  }
  DesktopPlayer(const DesktopPlayer&) = delete;
  DesktopPlayer& operator=(const DesktopPlayer&) = delete;

  bool start(const std::vector<std::string>& environment = {}) {
    if (!desktop.start(true)) return false;
    std::vector<std::string> env = {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11", "PATH=/usr/bin:/bin"};
    env.insert(env.end(), environment.begin(), environment.end());
    pid = game.GameFolder::start({}, 0, env, (game.root / "stderr.txt").string());
    return pid > 0;
  }
  // Also finds where the game draws on the screen.
  bool toTheMainMenu() {
    if (!startupSkip::pressFireToTheMainMenu(desktop, game, 120, pid)) return false;
    const XDesktop::WindowInfo window = desktop.window(DesktopGame::kTitle);
    drawn = {window.x, window.y, window.width, window.height};
    return window.width > 0 && window.height > 0;
  }
  bool waitForLog(const std::string& text) { return game.waitForLog(text, FOCUS_STEP_WALL, pid); }

  // A click at a point of the 800 x 600 layout. In full screen the pointer moves from the top left
  // corner, in steps of the screen's pixels (the picture is stretched over the screen). A window lets the mouse go when the pointer leaves it, and a click
  // in it takes the mouse back with the pointer where the click is.
  void click(int x, int y) {
    const std::string to = screen == Screen::FULL ? "mousemove_relative " + std::to_string(x * drawn.width / 800) +
                                                        " " + std::to_string(y * drawn.height / 600)
                                                  : "mousemove " + std::to_string(drawn.x + x) + " " +
                                                        std::to_string(drawn.y + y);
    desktop.run("xdotool mousemove_relative -- -2000 -2000 sleep 0.2 " + to + " sleep 0.3 mousedown 1 sleep 0.2 mouseup 1");
  }
  // Clicks at the point until `done` holds, looking for a few seconds after each click: a busy
  // or slow machine may still be fading the screen in and take no click yet.
  bool clickUntil(int x, int y, const std::function<bool()>& done) {
    for (int tries = 0; tries < 10; ++tries) {
      click(x, y);
      if (XDesktop::poll(4, done, pid)) return true;
    }
    return false;
  }
  // Mean brightness of a square of `side` screen pixels around a point of the 800 x 600 layout.
  double brightnessAt(int x, int y, int side) const {
    return desktop.meanBrightness(drawn.x + x * drawn.width / 800 - side / 2, drawn.y + y * drawn.height / 600 - side / 2,
                                  side, side);
  }
  // From the main menu into a game of a kind of the start screen, whose radio button is at
  // (200, choiceY): shown (a lit square where the main menu is dark), then chosen (a lit dot).
  bool startGame(int choiceY, int gameType) {
    return clickUntil(400, 349, [&] { return brightnessAt(200, choiceY, 52) > 40.0; }) &&  // Start game
           clickUntil(200, choiceY, [&] { return brightnessAt(200, choiceY, 16) > 110.0; }) &&
           clickUntil(699, 549, logShows("ContextStartGame::tickContents(): Starting net manager")) &&  // Next
           logShows("Starting net manager for gametype " + std::to_string(gameType) + ",")() &&
           clickUntil(699, 549, logShows("ContextNetManager::ContextNetManager(): Starting net manager"));  // Next
  }
  std::function<bool()> logShows(const std::string& text) const {
    return [this, text] { return game.log().find(text) != std::string::npos; };
  }

  // Another window (an xmessage in the corner) takes the focus; true once the game was told.
  bool lookAway() {
    const size_t lost = countOf(game.log(), "Window focus lost.");
    logMark = game.log().size();
    xmessage = desktop.spawn({"xmessage", "-geometry", "-0-0", "away"});
    desktop.run("xdotool search --sync --class Xmessage windowactivate --sync >/dev/null 2>&1");
    return XDesktop::poll(FOCUS_STEP_WALL, [&] { return countOf(game.log(), "Window focus lost.") > lost; }, pid);
  }
  // The other window goes and the game's window is activated again; true once the game was told.
  bool lookBack() {
    const size_t gained = countOf(game.log(), "Window focus gained.");
    kill(xmessage, SIGTERM);
    waitpid(xmessage, nullptr, 0);
    xmessage = 0;
    desktop.run(std::string("xdotool search --sync --name '^") + DesktopGame::kTitle +
                "$' windowactivate --sync >/dev/null 2>&1");
    return XDesktop::poll(FOCUS_STEP_WALL, [&] { return countOf(game.log(), "Window focus gained.") > gained; }, pid);
  }
  // Waits for the mode change on the return, which may come some frames after the focus; -1 where
  // none came.
  double engineSecondsAway() const {
    XDesktop::poll(FOCUS_STEP_WALL, [&] { return ::engineSecondsAway(game.log(), logMark).has_value(); }, pid);
    return ::engineSecondsAway(game.log(), logMark).value_or(-1.0);
  }

  // Grey pixels of the middle of the game's picture, where no other window comes.
  std::string picture() const {
    return desktop.run("import -window root -crop " + std::to_string(drawn.width / 2) + "x" +
                       std::to_string(drawn.height / 2) + "+" + std::to_string(drawn.x + drawn.width / 4) + "+" +
                       std::to_string(drawn.y + drawn.height / 4) + " -colorspace Gray -depth 8 gray:- 2>/dev/null");
  }
  // `looks` pictures at least 0.7 s apart (a busy machine takes longer): empty where a look
  // failed.
  std::vector<std::string> pictures(int looks) const {
    std::vector<std::string> seen;
    for (int i = 0; i < looks; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(700));
      seen.push_back(picture());
    }
    return seen;
  }
  // The picture changes within a few looks (a calm moment of a game may stand still for one).
  bool pictureMoves() const {
    const std::string first = picture();
    for (const std::string& later : pictures(8))
      if (!first.empty() && !later.empty() && later != first) return true;
    return false;
  }
  // The picture stays the same over four looks, from a second on (a busy X server may show the
  // last frame before a pause a moment late). Says how it changed when it did.
  ::testing::AssertionResult pictureStandsStill() const {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::vector<std::string> seen = pictures(4);
    for (size_t i = 1; i < seen.size(); ++i) {
      if (seen[i].empty() || seen[i].size() != seen[0].size())
        return ::testing::AssertionFailure() << "look " << i << " failed";
      size_t changed = 0;
      for (size_t at = 0; at < seen[0].size(); ++at) changed += seen[i][at] != seen[0][at];
      if (changed > 0) return ::testing::AssertionFailure() << changed << " pixels changed by look " << i;
    }
    return ::testing::AssertionSuccess();
  }

  // SIGTERM, as a desktop's close: exit code 0 and a clean shutdown.
  void expectCleanExit() {
    kill(pid, SIGTERM);
    EXPECT_EQ(GameFolder::waitExit(pid, 60), 0) << name;
    EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos) << name << ": " << game.errors();
  }

  std::string name;
  XDesktop desktop;
  DesktopGame game;
  pid_t pid = 0;

private:
  void writePlayerFiles(Screen screen) {
    std::map<std::string, std::string> files;
    {
      RecordEngine engine;
      {
        HstRecord record;
        record.bNetWizardDone = 1;
        ProfileManager profiles;
        profiles.createProfile(name);
      }  // both saved as they go
      for (const char* file : {"QZ5.hst", "QZ5.pro"}) files[file] = readWholeFile(engine.dataFolder() + file);
    }
    for (const auto& [file, bytes] : files)
      std::ofstream(game.dataPath / "3.72" / file, std::ios::binary) << bytes;
    if (screen == Screen::WINDOW)
      std::ofstream(game.dataPath / "3.72" / "QZ5.cfg", std::ios::binary)
          << "[Qov]\r\ndefaultLanguage=0\r\n[QovGraphics]\r\nbFullScreen=No\r\nscreenWidth=800\r\nscreenHeight=600\r\n";
  }

  // Where the game's picture is on the screen.
  struct Area {
    int x = 0, y = 0, width = 1024, height = 768;
  };
  Area drawn;
  Screen screen;
  pid_t xmessage = 0;
  size_t logMark = 0;
};

bool hasDesktopTools() {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xmessage", "xprop", "xdpyinfo", "import"})
    if (!XDesktop::hasProgram(tool)) return false;
  return true;
}

class NetFocusTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!hasDesktopTools())
      GTEST_SKIP() << "Xvfb, openbox, xdotool, x11-utils or imagemagick is missing (scripts/install-deps.sh)";
  }
};

// The host hosts a LAN game in a window and the joiner joins it in full screen; each in turn puts
// the game in the background for ten seconds.
TEST_F(NetFocusTest, HostAndJoinerInTheBackgroundStayInTheGame) {
  QZ5_IN_PRIVATE_NETWORK();
  DesktopPlayer host("Hana", Screen::WINDOW), joiner("Jo");
  ASSERT_TRUE(host.start()) << "no free X display (QZ5_TEST_X_DISPLAYS)";
  ASSERT_TRUE(joiner.start({"SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS=1"})) << "no second free X display";
  ASSERT_TRUE(host.toTheMainMenu()) << host.game.log();
  ASSERT_TRUE(joiner.toTheMainMenu()) << joiner.game.log();
  ASSERT_TRUE(host.startGame(299, ContextNetManager::GAME_LAN)) << host.game.log();  // In-house multiplayer
  ASSERT_TRUE(host.waitForLog("ContextNetManager::onStateChange(): State=3")) << host.game.log();
  ASSERT_TRUE(joiner.startGame(299, ContextNetManager::GAME_LAN)) << joiner.game.log();
  ASSERT_TRUE(joiner.waitForLog("ContextNetManager::onStateChange(): State=7")) << joiner.game.log();
  ASSERT_TRUE(host.waitForLog("Player 'Jo' joined.")) << host.game.log() << "\njoiner:\n" << joiner.game.log();

  {
    SCOPED_TRACE("the host's window in the background");
    const auto away = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.lookAway()) << host.game.log();
    EXPECT_TRUE(host.pictureMoves()) << "the host's picture stood still";
    std::this_thread::sleep_until(away + std::chrono::duration<double>(AWAY_SECONDS));
    ASSERT_TRUE(host.lookBack()) << host.game.log();
    // Its clock ran (a busy machine's stalls beyond half a second are not counted).
    EXPECT_GT(host.engineSecondsAway(), 3.0) << host.game.log();
  }
  {
    SCOPED_TRACE("the joiner in the background, its window iconified");
    const auto away = std::chrono::steady_clock::now();
    ASSERT_TRUE(joiner.lookAway()) << joiner.game.log();
    EXPECT_TRUE(XDesktop::poll(10, [&] { return joiner.desktop.window(DesktopGame::kTitle).state == "Iconic"; }));
    std::this_thread::sleep_until(away + std::chrono::duration<double>(AWAY_SECONDS));
    ASSERT_TRUE(joiner.lookBack()) << joiner.game.log();
    EXPECT_GT(joiner.engineSecondsAway(), 3.0) << joiner.game.log();
    EXPECT_TRUE(joiner.pictureMoves()) << "the joiner's picture stands still after its return";
  }
  // Both play on together: the host would drop a silent joiner after five seconds.
  EXPECT_TRUE(host.pictureMoves()) << "the host's picture stands still";
  for (DesktopPlayer* player : {&host, &joiner}) {
    const std::string log = player->game.log();
    EXPECT_EQ(log.find("dropping it"), std::string::npos) << player->name << ":\n" << log;
    EXPECT_EQ(log.find("isconnected"), std::string::npos) << player->name << ":\n" << log;
    EXPECT_EQ(log.find("has left the game"), std::string::npos) << player->name << ":\n" << log;
    EXPECT_EQ(log.find("State=8"), std::string::npos) << player->name << ": the session stopped";
    EXPECT_EQ(log.find("TestCooperativeLevel() returned"), std::string::npos) << player->name << ": device lost";
  }
  host.expectCleanExit();
  joiner.expectCleanExit();
}

// A solo game waits for its player: in the background its picture stands still and its clock
// stops; it goes on when the player comes back.
TEST_F(NetFocusTest, SoloGameInTheBackgroundPauses) {
  DesktopPlayer player("Sol");
  ASSERT_TRUE(player.start()) << "no free X display (QZ5_TEST_X_DISPLAYS)";
  ASSERT_TRUE(player.toTheMainMenu()) << player.game.log();
  ASSERT_TRUE(player.startGame(149, ContextNetManager::GAME_LOCAL)) << player.game.log();  // Fly solo
  ASSERT_TRUE(player.waitForLog("ContextNetManager::onStateChange(): State=7")) << player.game.log();
  ASSERT_TRUE(player.pictureMoves()) << "the game does not run";

  ASSERT_TRUE(player.lookAway()) << player.game.log();
  ASSERT_TRUE(player.waitForLog("TimeKeeper::onQOVmodeChange(): Starting to discard time")) << player.game.log();
  EXPECT_TRUE(player.pictureStandsStill()) << "the paused game moves";
  ASSERT_TRUE(player.lookBack()) << player.game.log();
  EXPECT_LT(player.engineSecondsAway(), 1.0) << player.game.log();
  EXPECT_TRUE(player.pictureMoves()) << "the game did not go on";
  player.expectCleanExit();
}

}  // namespace
