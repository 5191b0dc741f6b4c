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
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// WinSock.h (through HstRecord.h) comes before <sys/mount.h> (through PrivateMounts.h), whose
// <sys/ioctl.h> defines FIONBIO, a name WinSock.h declares, as a macro.
#include "frontend/HstRecord.h"
#include "e2e/DesktopGame.h"
#include "e2e/PrivateMounts.h"
#include "e2e/SavedAtClose.h"
#include "e2e/XDesktop.h"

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

// A small ext4 file system in an image of the test's, loop-mounted over a folder in a mount
// namespace of its own (held by a child process); the game joins it. Needs root and loop devices.
class LoopMountedFolder {
public:
  static std::string problem() {
    if (geteuid() != 0) return "mounting a loop device needs root";
    if (!fs::exists("/dev/loop-control")) return "this machine has no loop devices (/dev/loop-control)";
    for (const char* tool : {"mkfs.ext4", "mount"})
      if (!XDesktop::hasProgram(tool) && !fs::exists(std::string("/usr/sbin/") + tool) &&
          !fs::exists(std::string("/sbin/") + tool))
        return std::string(tool) + " is not installed";
    return PrivateMounts::problem();
  }

  // The image beside the folder; false when it could not be made or mounted.
  bool mount(const fs::path& folder) {
    const fs::path image = folder.parent_path() / (folder.filename().string() + ".img");
    const std::string make = "PATH=/usr/sbin:/sbin:/usr/bin:/bin mkfs.ext4 -q -F " + image.string() + " 16M >/dev/null";
    if (std::system(make.c_str()) != 0) return false;
    int ready[2];
    if (pipe(ready) != 0) return false;
    const pid_t parent = getpid();
    holder = fork();
    if (holder == 0) {
      close(ready[0]);
      const std::string command =
          "PATH=/usr/sbin:/sbin:/usr/bin:/bin mount -o loop " + image.string() + " " + folder.string();
      const char done = dieWithTheTest(parent) && PrivateMounts::enter() && std::system(command.c_str()) == 0;
      if (write(ready[1], &done, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char done = 0;
    const bool bMounted = holder > 0 && read(ready[0], &done, 1) == 1 && done;
    close(ready[0]);
    inside = "/proc/" + std::to_string(holder) + "/root" + folder.string();
    return bMounted;
  }

  ~LoopMountedFolder() {
    freeze(false);
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
  }

  // Writes to the file system wait (FIFREEZE) or go on (FITHAW); false when that failed.
  bool freeze(bool bFrozen) {
    if (bFrozen == bFrozenNow) return true;
    const int fd = open(inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool bDone = fd >= 0 && syscall(SYS_ioctl, fd, bFrozen ? FIFREEZE : FITHAW, 0) == 0;  // <sys/ioctl.h> clashes with WinSock.h
    if (fd >= 0) close(fd);
    if (bDone) bFrozenNow = bFrozen;
    return bDone;
  }

  // For a process about to become the game: it sees the mount.
  bool join() const { return PrivateMounts::join(holder); }

  // The folder as the test sees it (the mount is not in the test's own namespace).
  std::string inside;

private:
  pid_t holder = 0;
  bool bFrozenNow = false;
};
}  // namespace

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
    DesktopGame game;
    const pid_t running = game.start(desktop);
    ASSERT_TRUE(game.waitForLog("Global initialization complete", kStartLimit, running)) << game.log();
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
    EXPECT_EQ(missingFromClose(savedFolder(game)), "") << game.log();
    EXPECT_NE(game.log().find("): Saved."), std::string::npos) << game.log();
  }
}

// The data folder's file system frozen for 6 seconds from the close signal on, so the exit save
// waits on it: the files are saved whole, with the session's play time, and the game ends once
// the file system goes on.
TEST(WatchAfterSaveTest, AFileSystemFrozenDuringTheExitSaveCostsNoSave) {
  if (const std::string problem = LoopMountedFolder::problem(); !problem.empty()) GTEST_SKIP() << problem;
  RecordEngine records;
  GameFolder game("qz5freeze");
  game.useSingleLanguageEdition();
  LoopMountedFolder data;
  ASSERT_TRUE(data.mount(game.dataPath));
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
