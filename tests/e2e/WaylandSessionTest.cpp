// The real game in a Wayland session: a headless Weston with Xwayland, which gives its programs
// both WAYLAND_DISPLAY and DISPLAY. With both set the game runs on X11 (Xwayland) as SDL 2 orders
// the drivers; with WAYLAND_DISPLAY alone it runs on Wayland, or tells in one line that Wayland
// cannot be used and what to do. It never ends by a signal, even where SDL's own Wayland start
// crashes.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/DesktopGame.h"
#include "e2e/SavedAtClose.h"
#include "e2e/WestonDesktop.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

namespace {

// How a start went: it reached its game loop and runs, or it ended (status as waitpid gives it).
struct Start {
  bool bRunning = false;
  bool bEnded = false;
  int status = 0;
  std::string how() const {
    if (bRunning) return "running";
    if (!bEnded) return "neither running nor ended";
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                               : "ended with exit code " + std::to_string(WEXITSTATUS(status));
  }
};

// Waits until the game reaches its game loop or ends, for up to the seconds.
Start awaitStart(const GameFolder& game, pid_t pid, int seconds) {
  Start start;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &start.status, WNOHANG) == pid) {
      start.bEnded = true;
      return start;
    }
    if (game.log().find("Entering game loop.") != std::string::npos) {
      start.bRunning = true;
      return start;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return start;
}

// SIGTERM to a running game; how it ended (exit code, or -2 for a signal, -1 still running after
// the seconds).
int closeBySignal(pid_t pid, int seconds) {
  kill(pid, SIGTERM);
  return GameFolder::waitExit(pid, seconds);
}

// The session's environment: the game's own SDL_VIDEODRIVER taken away, as a player has it.
std::vector<std::string> session(const WestonDesktop& weston, bool bWithDisplay) {
  return {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY=" + std::string(WestonDesktop::kSocket),
          "XDG_RUNTIME_DIR=" + weston.runtimeDir, bWithDisplay ? "DISPLAY=" + weston.xDisplay : "DISPLAY"};
}

}  // namespace

TEST(WaylandSessionTest, WithDisplayAndWaylandDisplayTheGameRunsOnXwaylandAndClosesSaved) {
  WestonDesktop weston;
  if (!weston.start()) {
    if (weston.bCannotRun) GTEST_SKIP() << weston.problem;
    FAIL() << weston.problem;
  }
  RecordEngine records;
  DesktopGame game;
  const pid_t pid = game.GameFolder::start({}, 0, session(weston, true), (game.root / "stderr.txt").string());
  const Start start = awaitStart(game, pid, 180);
  ASSERT_TRUE(start.bRunning) << start.how() << "\n" << game.errors() << game.log();
  playThroughTwoClockTicks();
  // The window is Xwayland's: the game took the X11 driver.
  EXPECT_NE(weston.run("xwininfo -name '" + std::string(DesktopGame::kTitle) + "' 2>&1").find("Window id: "),
            std::string::npos);
  EXPECT_EQ(closeBySignal(pid, 60), 0) << game.errors() << game.log();
  EXPECT_NE(game.log().find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << game.log();
  EXPECT_EQ(missingFromClose(game), "") << game.log();
  EXPECT_TRUE(lockIsFree(game));
}

TEST(WaylandSessionTest, WithWaylandDisplayAloneTheGameRunsOrSaysInOneLineWhatToDo) {
  WestonDesktop weston;
  if (!weston.start()) {
    if (weston.bCannotRun) GTEST_SKIP() << weston.problem;
    FAIL() << weston.problem;
  }
  GameFolder game("qz5wayland");
  const std::string errorFile = (game.root / "stderr.txt").string();
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = game.start({}, 0, session(weston, false), errorFile);
  const Start start = awaitStart(game, pid, 180);
  const std::string errors = readWholeFile(errorFile);
  ASSERT_TRUE(start.bRunning || start.bEnded) << start.how() << "\n" << errors << game.log();
  if (start.bRunning) {
    EXPECT_EQ(closeBySignal(pid, 60), 0) << readWholeFile(errorFile) << game.log();
    EXPECT_NE(game.log().find("Qov::~Qov(): Done. Clean exit."), std::string::npos) << game.log();
  } else {
    ASSERT_TRUE(WIFEXITED(start.status)) << start.how() << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(start.status), 1) << errors;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "told within seconds";
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    EXPECT_NE(errors.find("Wayland could not be used (DISPLAY unset, WAYLAND_DISPLAY=qz5-wayland"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Start the game with DISPLAY set to an X server"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(game.dataPath / "3.72")) << "a start that made nothing leaves no data folder";
  }
  EXPECT_TRUE(lockIsFree(game));
}
