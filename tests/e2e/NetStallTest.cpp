// Stopped game processes (SIGSTOP for ten seconds, then SIGCONT: a suspended laptop, a busy or
// swapping machine): a solo game, a two-player game, and a LAN host with its joiner go on with
// their players and scores. A joiner that is killed is dropped five seconds later; one that was
// stopped alone while the host went on is told that it was disconnected.
//
// Each player is a forked process running the real session code on the machine's clock, which
// it watches for stalls as the game's frame loop does (its frames are paced by hand); the solo
// game is also played in the real program.
#include <gtest/gtest.h>

#include <set>

#include "NetSessionPeer.h"
#include "e2e/DesktopGame.h"
#include "e2e/StartupSkip.h"
#include "e2e/XDesktop.h"
#include "engine/TimeKeeper.h"

namespace {

constexpr double STOP_SECONDS = 10.0;
constexpr double STALL_TEST_WALL = 60.0;  // seconds any one step of a test may take in wall time

void useMachineClock() {
  delete qov->timeKeeper;
  qov->timeKeeper = new TimeKeeper();
  qov->timeKeeper->watchStalls();
}

std::string progressLine(NetPeer& p) {
  const PlayerInfo* me = p.localPlayer();
  const int players = p.serverRoot() ? p.serverRoot()->countPlayers() : -1;
  return "connections=" + std::to_string(p.connections()) + " players=" + std::to_string(players) +
         " score=" + std::to_string(me ? me->score : -1);
}

// Plays until the session stops (reports "stop" and the screen) or the test ends it. Says
// "before" and "finish" with the progress once each when told, and "connections" whenever its
// server's count changes.
int playOn(NetPeer& p) {
  std::set<std::string> said;
  int reported = -1;
  while (p.state() != ContextNetManager::STOP) {
    p.play(0.2);
    if (p.connections() != reported) p.report("connections", std::to_string(reported = p.connections()));
    for (const char* command : {"before", "finish"})
      if (p.commanded(command) && said.insert(command).second) p.report(command, progressLine(p));
  }
  p.report("stop", p.screenMessages());
  return 0;
}

// A session of the type on the machine's clock: once in `state` it says `word` and plays on.
int sessionScript(NetPeer& p, int gameType, int state, const char* word) {
  useMachineClock();
  p.startSession(gameType);
  if (!p.runUntil([&] { return p.state() == state; }, 30)) return 10;
  p.report(word);
  return playOn(p);
}
int lanHostScript(NetPeer& p) {
  return sessionScript(p, ContextNetManager::GAME_LAN, ContextNetManager::WAITINGFORREMOTE, "hosting");
}
int lanJoinerScript(NetPeer& p) { return sessionScript(p, ContextNetManager::GAME_LAN, ContextNetManager::PLAY, "joined"); }

// "connections=N players=N score=N" of a report line.
struct Progress {
  int connections = -1, players = -1, score = -1;
};
Progress parseProgress(const std::string& line) {
  Progress p;
  std::sscanf(line.c_str(), "connections=%d players=%d score=%d", &p.connections, &p.players, &p.score);
  return p;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NetStallTest : public ::testing::Test {
protected:
  PeerProcess& start(const std::string& name, std::function<int(NetPeer&)> script) {
    peers[name] = std::make_unique<PeerProcess>(folder.path(), name, std::move(script));
    return *peers[name];
  }
  PeerProcess& peer(const std::string& name) { return *peers.at(name); }
  void signalAll(const std::vector<std::string>& names, int signal) {
    for (const std::string& name : names) kill(peer(name).pid, signal);
  }
  // The players say how they stand, stop for `seconds` together, and play on a while.
  void stopTogether(const std::vector<std::string>& names, double seconds = STOP_SECONDS) {
    for (const std::string& name : names) peer(name).command("before");
    for (const std::string& name : names) ASSERT_TRUE(peer(name).waitFor("before", STALL_TEST_WALL)) << name;
    signalAll(names, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    signalAll(names, SIGCONT);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  // Each player is still in its game, with as many players (`players`; 0: not checked) and at
  // least its score; then they are stopped for good.
  void expectPlayOn(const std::vector<std::pair<std::string, int>>& playersOf) {
    for (const auto& [name, players] : playersOf) peer(name).command("finish");
    for (const auto& [name, players] : playersOf)
      ASSERT_TRUE(peer(name).waitFor("finish", STALL_TEST_WALL)) << name << ": " << peer(name).reportText();
    for (const auto& [name, players] : playersOf) peer(name).killNow();
    for (const auto& [name, players] : playersOf) expectPlayedOn(name, players);
  }
  void expectPlayedOn(const std::string& name, int players) {
    PeerProcess& p = peer(name);
    std::string before, after;
    ASSERT_TRUE(p.waitFor("before", 0, &before));
    ASSERT_TRUE(p.waitFor("finish", 0, &after));
    const Progress was = parseProgress(before), is = parseProgress(after);
    EXPECT_EQ(is.players, was.players) << name << ": " << before << " / " << after;
    if (players > 0) {
      EXPECT_EQ(is.players, players) << name << ": " << after;
    }
    EXPECT_GE(is.score, 0) << name << ": " << after;
    EXPECT_GE(is.score, was.score) << name << ": " << before << " / " << after;
    const std::string log = p.fileText("log");
    EXPECT_NE(log.find("The engine stood still for "), std::string::npos) << name;
    EXPECT_EQ(log.find("dropping it"), std::string::npos) << name << ":\n" << p.notableLog();
  }
  // A game of one machine, stopped while it plays.
  void stopLocalGame(const std::string& name, int gameType, int players) {
    const auto script = [gameType](NetPeer& p) {
      return sessionScript(p, gameType, ContextNetManager::PLAY, "playing");
    };
    ASSERT_TRUE(start(name, script).waitFor("playing", STALL_TEST_WALL)) << peer(name).reportText();
    ASSERT_NO_FATAL_FAILURE(stopTogether({name}));
    expectPlayOn({{name, players}});
  }
  // A LAN game of `host` and `joiner`, both counted at the host.
  void startLanGame(const std::string& host, const std::string& joiner) {
    ASSERT_TRUE(start(host, lanHostScript).waitFor("hosting", STALL_TEST_WALL)) << peer(host).reportText();
    ASSERT_TRUE(start(joiner, lanJoinerScript).waitFor("joined", STALL_TEST_WALL)) << peer(joiner).reportText();
    ASSERT_TRUE(peer(host).waitForLatest("connections", "2", STALL_TEST_WALL)) << peer(host).reportText();
  }
  void TearDown() override {
    if (!HasFailure()) return;
    for (auto& [name, process] : peers) {
      kill(process->pid, SIGCONT);
      process->waitExit(5);
      ADD_FAILURE() << name << " reported:\n" << process->reportText() << "log:\n" << process->notableLog();
    }
  }

  TempFolder folder;
  std::map<std::string, std::unique_ptr<PeerProcess>> peers;
};

TEST_F(NetStallTest, StoppedSoloGameGoesOn) { stopLocalGame("Ada", ContextNetManager::GAME_LOCAL, 1); }

TEST_F(NetStallTest, StoppedTwoPlayerGameGoesOn) { stopLocalGame("Bo", ContextNetManager::GAME_DOUBLE, 2); }

// One machine running both, suspended: the host keeps its own player and the joiner, and the
// joiner keeps its host.
TEST_F(NetStallTest, StoppedLanHostAndJoinerGoOn) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_NO_FATAL_FAILURE(startLanGame("Cy", "Dee"));
  ASSERT_NO_FATAL_FAILURE(stopTogether({"Cy", "Dee"}));
  expectPlayOn({{"Cy", 2}, {"Dee", 0}});  // a joiner has no server of its own
}

// A joiner that is gone is dropped once the host has run five seconds without it; the host's
// game goes on.
TEST_F(NetStallTest, KilledJoinerIsDroppedAfterFiveSeconds) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_NO_FATAL_FAILURE(startLanGame("Eve", "Fen"));
  const auto killedAt = std::chrono::steady_clock::now();
  peer("Fen").killNow();
  ASSERT_TRUE(peer("Eve").waitForLatest("connections", "1", STALL_TEST_WALL)) << peer("Eve").reportText();
  const double seconds = secondsSince(killedAt);
  EXPECT_GE(seconds, 4.5);
  EXPECT_LE(seconds, 15.0);
  peer("Eve").command("finish");
  std::string after;
  ASSERT_TRUE(peer("Eve").waitFor("finish", STALL_TEST_WALL, &after)) << peer("Eve").reportText();
  EXPECT_EQ(parseProgress(after).players, 1) << after;
}

// A joiner stopped alone for less than the host's time-out is kept and plays on. Stopped for
// longer, the host drops it after five seconds and plays on; the joiner, once it runs again,
// hears nothing more from its host and says it was disconnected.
TEST_F(NetStallTest, JoinerStoppedAloneGoesOnIfKeptElseIsToldItWasDisconnected) {
  QZ5_IN_PRIVATE_NETWORK();
  ASSERT_NO_FATAL_FAILURE(startLanGame("Gil", "Hal"));
  ASSERT_NO_FATAL_FAILURE(stopTogether({"Hal"}, 3.0));
  EXPECT_TRUE(peer("Gil").waitForLatest("connections", "2", 0)) << peer("Gil").reportText();
  EXPECT_FALSE(peer("Hal").waitFor("stop", 0)) << peer("Hal").reportText();

  const auto stoppedAt = std::chrono::steady_clock::now();
  kill(peer("Hal").pid, SIGSTOP);
  ASSERT_TRUE(peer("Gil").waitForLatest("connections", "1", STALL_TEST_WALL)) << peer("Gil").reportText();
  EXPECT_GE(secondsSince(stoppedAt), 4.5);
  std::this_thread::sleep_for(std::chrono::duration<double>(STOP_SECONDS - secondsSince(stoppedAt)));
  kill(peer("Hal").pid, SIGCONT);
  std::string screen;
  ASSERT_TRUE(peer("Hal").waitFor("stop", STALL_TEST_WALL, &screen)) << peer("Hal").reportText();
  EXPECT_NE(screen.find("Disconnected from server.|"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Stop.|"), std::string::npos) << screen;
  EXPECT_EQ(peer("Hal").waitExit(STALL_TEST_WALL), 0);
  peer("Gil").command("finish");
  std::string after;
  ASSERT_TRUE(peer("Gil").waitFor("finish", STALL_TEST_WALL, &after)) << peer("Gil").reportText();
  EXPECT_EQ(parseProgress(after).players, 1) << after;
}


// The real program on an X server of its own: a new player starts a solo game from the menus
// (the pointer moves from the top left corner to points of the 800 x 600 layout), the process is
// stopped for ten seconds, and the game plays on: no drop, no return to the menus.
class DesktopStallTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdpyinfo", "xdotool"})
      if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  }
  void press(const std::string& key) { desktop.run("xdotool keydown " + key + " sleep 0.15 keyup " + key); }
  // A click at a point of the layout; then a second for the next screen to come.
  void click(int x, int y) {
    desktop.run(DesktopGame::moveFromCorner(desktop, x, y) + " sleep 0.3 mousedown 1 sleep 0.15 mouseup 1");
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }

  XDesktop desktop;
  DesktopGame game;
  pid_t running = 0;
};

TEST_F(DesktopStallTest, StoppedSoloGameOfTheProgramGoesOn) {
  running = game.start(desktop);
  ASSERT_TRUE(startupSkip::pressFireToTheMainMenu(desktop, game, 120, running)) << game.log();
  for (const char* key : {"A", "d", "a", "Return"}) press(key);
  ASSERT_TRUE(game.waitForLog("Changing profile to 'Ada'", 10, running)) << game.log();
  click(400, 349);  // Start game
  click(699, 549);  // Next: fly solo
  ASSERT_TRUE(game.waitForLog("ContextStartGame::tickContents(): Starting net manager", 10, running)) << game.log();
  click(699, 549);  // Next: a new mission
  ASSERT_TRUE(game.waitForLog("ContextNetManager::onStateChange(): State=7", 10, running)) << game.log();
  std::this_thread::sleep_for(std::chrono::seconds(2));

  kill(running, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::duration<double>(STOP_SECONDS));
  kill(running, SIGCONT);
  EXPECT_TRUE(game.waitForLog("The engine stood still for ", 10, running)) << game.log();
  std::this_thread::sleep_for(std::chrono::seconds(3));

  const std::string log = game.log();
  EXPECT_EQ(log.find("dropping it"), std::string::npos) << log.substr(log.find("State=7"));
  EXPECT_EQ(log.find("State=8"), std::string::npos) << "the session did not stop";
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_NE(game.log().find("Done. Clean exit."), std::string::npos);
}

}  // namespace
