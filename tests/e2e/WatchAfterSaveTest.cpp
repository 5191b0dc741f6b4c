// A close that meets a stopped X server or a frozen disk: the game saves the player's files (the
// session's play time, the user configuration) before anything that can wait on the display,
// and its close watch never ends it before they are on disk. It ends once it can, by itself or
// by the watch after the save.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// WinSock.h (through HstRecord.h) comes before <sys/mount.h> (through PrivateMounts.h), whose
// <sys/ioctl.h> defines FIONBIO, a name WinSock.h declares, as a macro.
#include "frontend/HstRecord.h"
#include "e2e/DesktopGame.h"
#include "e2e/LoopDisk.h"
#include "e2e/PrivateMounts.h"
#include "e2e/SavedAtClose.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr int kStartLimit = 180;  // seconds; only a hang runs into it

// How the process ended: "exit N", "signal N", or "running" when it did not end within the limit
// (it is then killed).
std::string waitEnd(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status));
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return "running";
}

// Ended by itself, or by the watch's signal once it had saved.
void expectEndedOnceItCould(const std::string& end) {
  EXPECT_TRUE(end == "exit 0" || end == "signal " + std::to_string(SIGTERM)) << end;
}

}  // namespace

namespace {
// The game's main thread waits on the X server (a reply the stopped server never sends, in the
// GL driver's present) for a whole second without a break: no frame of a running game does.
bool mainThreadWaitsOnTheDisplay(pid_t game) {
  const std::string wchan = "/proc/" + std::to_string(game) + "/task/" + std::to_string(game) + "/wchan";
  int inARow = 0;
  return XDesktop::poll(
      120, [&] { return (inARow = readWholeFile(wchan).find("poll") != std::string::npos ? inARow + 1 : 0) >= 20; },
      game);
}

double secondsAfter(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - moment).count();
}
}  // namespace

// A close signal that lands while the game's frame waits in the GL driver's present for an X
// server that is stopped: the player's files are on disk within seconds, with the session's play
// time up to the signal, and -U3stop, asked meanwhile, says so only once they are. The game ends
// once it can (by itself as the server goes on, or by its close watch); killed while it waits, it
// has lost nothing.
TEST(WatchAfterSaveTest, AStoppedDisplayInAPresentSavesAtOnce) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  RecordEngine records;
  const struct Case {
    const char* what;
    int stoppedSeconds;  // from the signal on
    bool bKilled;        // then SIGKILL, else the server goes on
  } cases[] = {
      {"killed while it waits", 5, true},
      {"the server goes on after a minute", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XDesktop desktop;
    ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
    DesktopGame game(c.bKilled ? "killed" : "waited");
    const time_t begun = time(nullptr);
    const pid_t running = game.start(desktop);
    ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log() << game.errors();
    playThroughTwoClockTicks();
    ASSERT_TRUE(desktop.stopServer(true));
    ASSERT_TRUE(mainThreadWaitsOnTheDisplay(running)) << game.log() << game.errors();
    // -U3stop has named the copy before the signal: a copy that saves sooner than -U3stop starts
    // (a loaded machine) gives its lock back, and is then no running copy to be found.
    const pid_t stopper = game.GameFolder::start(
        {"-U3stop"}, 0,
        {"DISPLAY=" + desktop.display, "PATH=/usr/bin:/bin", std::string(TEST_STOP_VARIABLE) + "=asking"},
        (game.root / "stop.txt").string());
    ASSERT_TRUE(GameFolder::waitStopped(stopper, kStartLimit)) << game.errors("stop.txt");
    const time_t signalled = time(nullptr);
    const auto signalMoment = std::chrono::steady_clock::now();
    kill(running, SIGTERM);
    kill(stopper, SIGCONT);

    double savedAfter = -1.0;
    int stopStatus = -1;
    std::string missing, missingAsTheStopEnded;
    for (int i = 0; i < 60 * 20 && (savedAfter < 0.0 || stopStatus < 0); ++i) {
      if (savedAfter < 0.0 && (missing = missingFromClose(savedFolder(game))).empty()) savedAfter = secondsAfter(signalMoment);
      if (stopStatus < 0 && waitpid(stopper, &stopStatus, WNOHANG) == stopper)
        missingAsTheStopEnded = missingFromClose(savedFolder(game));
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(savedAfter, 0.0) << missing << game.log();
    EXPECT_LE(savedAfter, 5.0) << "seconds from the signal to the save";
    EXPECT_TRUE(WIFEXITED(stopStatus) && WEXITSTATUS(stopStatus) == STOP_SAVED) << stopStatus << game.errors("stop.txt");
    EXPECT_NE(game.errors("stop.txt").find("to close. It saved"), std::string::npos) << game.errors("stop.txt");
    EXPECT_EQ(missingAsTheStopEnded, "") << "-U3stop ended before the save: " << game.errors("stop.txt");
    const std::vector<uint8_t> settings = savedRecord(savedFolder(game), "QZ5.hst", HstRecord::STORED_SIZE);
    EXPECT_FALSE(settings.empty());
    if (!settings.empty()) {
      EXPECT_LE(le32At(settings, kTotalPlayTimeAt), int32_t(signalled - begun) + 1) << "the play time counts the wait";
    }
    EXPECT_NE(game.log().find("): Saved."), std::string::npos) << game.log();

    std::this_thread::sleep_for(std::chrono::seconds(c.stoppedSeconds) - (std::chrono::steady_clock::now() - signalMoment));
    if (c.bKilled) {
      kill(running, SIGKILL);
      waitEnd(running, 60);
    }
    ASSERT_TRUE(desktop.stopServer(false));
    if (!c.bKilled) {
      expectEndedOnceItCould(waitEnd(running, 5));
    }
    EXPECT_EQ(missingFromClose(savedFolder(game)), "") << game.log();
  }
}

// An X server stopped for 12 seconds during a close, from before the close signal or from just
// after it: the files are saved with the session's play time, and the game ends once the server
// goes on.
TEST(WatchAfterSaveTest, AnXServerStoppedDuringTheCloseCostsNoSave) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  RecordEngine records;
  for (const bool bStoppedFirst : {true, false}) {
    SCOPED_TRACE(bStoppedFirst ? "stopped, then the close signal" : "the close signal, then stopped");
    XDesktop desktop;
    ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
    DesktopGame game(bStoppedFirst ? "first" : "after");
    const pid_t running = game.start(desktop);
    ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log() << game.errors();
    std::this_thread::sleep_for(1500ms);  // a session of whole seconds
    if (bStoppedFirst) {
      ASSERT_TRUE(desktop.stopServer(true));
    }
    kill(running, SIGTERM);
    if (!bStoppedFirst) {
      ASSERT_TRUE(desktop.stopServer(true));
    }
    std::this_thread::sleep_for(12s);
    ASSERT_TRUE(desktop.stopServer(false));
    expectEndedOnceItCould(waitEnd(running, 120));
    EXPECT_EQ(missingFromClose(savedFolder(game)), "") << game.log() << game.errors();
    EXPECT_NE(game.log().find("): Saved."), std::string::npos) << game.log() << game.errors();
  }
}

// The data folder's file system frozen for 6 seconds from the close signal on, so the exit save
// waits on it: the files are saved whole, with the session's play time, and the game ends once
// the file system goes on.
TEST(WatchAfterSaveTest, AFileSystemFrozenDuringTheExitSaveCostsNoSave) {
  if (const std::string problem = LoopDisk::problem(); !problem.empty()) GTEST_SKIP() << problem;
  RecordEngine records;
  GameFolder game("qz5freeze");
  game.useSingleLanguageEdition();
  LoopDisk data;
  ASSERT_TRUE(data.mount(game.dataPath)) << "the image was not made, or not mounted within 120 s";
  const pid_t running = game.start({}, 0, {}, (game.root / "stderr.txt").string(), [&] { return data.join(); });
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
  std::this_thread::sleep_for(1500ms);
  kill(running, SIGTERM);
  ASSERT_TRUE(data.freeze(true));
  std::this_thread::sleep_for(6s);
  ASSERT_TRUE(data.freeze(false));
  expectEndedOnceItCould(waitEnd(running, 120));
  EXPECT_EQ(missingFromClose(data.inside + "/3.72/"), "") << game.log();
  EXPECT_NE(game.log().find("): Saved."), std::string::npos) << game.log();
}
