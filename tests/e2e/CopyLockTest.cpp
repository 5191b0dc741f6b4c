// The real game's lock on its data folder goes with its process, whatever that process forked.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace {
// The first child of process pid's main thread; -1 when it has none.
pid_t firstChildOf(pid_t pid) {
  std::istringstream children(readWholeFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  pid_t child = -1;
  return children >> child ? child : -1;
}

// Ends its process once the test is done with it.
struct Killed {
  pid_t pid;
  ~Killed() {
    if (pid > 0) kill(pid, SIGKILL);
  }
};
}  // namespace

// The game killed (by its close watch, or by the player) while a child it forked still runs, as a
// library's child (a D-Bus autolaunch) runs between its fork and its exec with all the game had
// open: the next start runs, as no child holds the lock of the game that forked it.
TEST(CopyLockTest, LockOfAKilledGameIsFreeWhileItsForkedChildLives) {
  GameFolder game;
  const std::string errors = (game.root / "stderr.txt").string(), nextErrors = (game.root / "next.txt").string();
  const pid_t running = game.start({}, 0, {std::string(TEST_FORK_VARIABLE) + "=window"}, errors);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", 120, running)) << game.log() << readWholeFile(errors);
  const Killed child{firstChildOf(running)};
  ASSERT_GT(child.pid, 0) << "the game forked no child";
  kill(running, SIGKILL);
  EXPECT_EQ(GameFolder::waitExit(running, 30), -2);
  ASSERT_EQ(kill(child.pid, 0), 0) << "the child lives on";

  const pid_t next = game.start({}, 0, {std::string(TEST_STOP_VARIABLE) + "=window"}, nextErrors);
  EXPECT_TRUE(GameFolder::waitStopped(next, 60)) << "the next start was refused: " << readWholeFile(nextErrors);
  syscall(SYS_tgkill, next, next, SIGTERM);  // a close signal, to the main thread as the desktop sends it
  kill(next, SIGCONT);
  EXPECT_EQ(GameFolder::waitExit(next, 60), 0) << readWholeFile(nextErrors);
}
