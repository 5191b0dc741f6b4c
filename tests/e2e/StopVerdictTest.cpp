// -U3stop says what it saw of the real game it asked to close: "still closing" while the copy's
// process lives, whatever its lock says, and the copy's own verdict of its save, which the copy
// hands it also where its disk failed under it and takes no write. A start on such a disk says
// that the session cannot be saved, and nothing about its lock file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

// WinSock.h (through HstRecord.h) comes before <sys/mount.h> (through LoopDisk.h), whose
// <sys/ioctl.h> defines FIONBIO, a name WinSock.h declares, as a macro.
#include "frontend/HstRecord.h"
#include "e2e/DesktopGame.h"
#include "e2e/LoopDisk.h"
#include "e2e/SavedAtClose.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"

namespace {
constexpr int kVerdictStartLimit = 180;  // seconds; only a hang runs into these
constexpr int kVerdictCloseLimit = 60;

}  // namespace

// The X server stopped under a running game, then -U3stop: the copy saves at once on a thread of
// its own and gives its lock back, while its main thread waits on the server. Held stopped from
// its save on (as a close watch on a starved machine may wait), the copy lives on: -U3stop says
// that it saved and is still closing, not that it closed.
TEST(StopVerdictTest, StillClosingIsSaidWhileTheCopyLivesAfterItsSave) {
  for (const char* tool : {"Xvfb", "xdpyinfo"})
    if (!XDesktop::hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
  RecordEngine records;
  XDesktop desktop;
  ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
  DesktopGame game("still");
  const pid_t running = game.start(desktop);
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kVerdictStartLimit, running)) << game.log() << game.errors();
  playThroughTwoClockTicks();
  ASSERT_TRUE(desktop.stopServer(true));
  const pid_t stopper =
      game.GameFolder::start({"-U3stop"}, 0, {"DISPLAY=" + desktop.display, "PATH=/usr/bin:/bin"},
                             (game.root / "stop.txt").string());
  // Saved, and said so: the copy is held there, before its close watch could end it.
  ASSERT_TRUE(XDesktop::poll(kVerdictCloseLimit, [&] { return game.log().find("): Saved.") != std::string::npos; }, running))
      << game.log() << game.errors();
  ASSERT_EQ(kill(running, SIGSTOP), 0);
  EXPECT_EQ(missingFromClose(savedFolder(game)), "");
  EXPECT_EQ(GameFolder::waitExit(stopper, kVerdictCloseLimit), STOP_SAVED);
  EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the copy lives on";
  EXPECT_NE(game.errors("stop.txt").find("asked the running copy (pid " + std::to_string(running) +
                                         ") to close. It saved and is still closing.\n"),
            std::string::npos)
      << game.errors("stop.txt");
  kill(running, SIGCONT);
  ASSERT_TRUE(desktop.stopServer(false));
  const int code = GameFolder::waitExit(running, kVerdictCloseLimit);
  EXPECT_TRUE(code == 0 || code == -2) << "ended by itself, or by its close watch: " << code << game.errors();
}

namespace {
// A session on the disk that saves as it closes; "" when it did, else what went wrong.
std::string saveASessionOn(GameFolder& game, const LoopDisk& disk) {
  const pid_t running = game.start({}, 0, {}, (game.root / "first.txt").string(), [&] { return disk.join(); });
  if (!game.waitForLog("Global initialization complete", kVerdictStartLimit, running)) return "no start: " + game.log();
  kill(running, SIGTERM);
  const int status = GameFolder::waitExit(running, kVerdictCloseLimit);
  if (status != 0) return "the first session ended with " + std::to_string(status) + ": " + game.log();
  return "";
}

// The disk takes no write, although its mount and the folder's rights say it may: "" when so.
std::string failedAsADiskFails(const LoopDisk& disk, const std::string& folder) {
  if (!disk.fail()) return "the disk could not be made to fail";
  const std::string probe = disk.seen(folder + "probe");
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) close(fd);
  if (error != EROFS) return std::string("a write after the failure: ") + std::strerror(error);
  if (access(disk.seen(folder).c_str(), W_OK) != 0) return "the folder says it cannot be written: no failed disk";
  return "";
}
}  // namespace

// An ext4 data folder that fails under the running game (errors=remount-ro: the file system takes
// no write, yet its mount and the folder's rights say it may be written). -U3stop passes on the
// copy's own verdict, that it closed without saving and why; the copy tells each file once. A
// start there says that the session cannot be saved, takes its lock without a word about its lock
// file, and refuses a second copy.
TEST(StopVerdictTest, AFailedReadOnlyDiskIsToldByTheCopyAndAtTheStart) {
  if (const std::string problem = LoopDisk::problem(); !problem.empty()) GTEST_SKIP() << problem;
  GameFolder game;
  game.useSingleLanguageEdition();
  LoopDisk disk;
  ASSERT_TRUE(disk.mount(game.dataPath, "errors=remount-ro"));
  ASSERT_EQ(saveASessionOn(game, disk), "");
  const std::string folder = savedFolder(game);
  const auto inTheDisksMounts = [&disk] { return disk.join(); };

  const std::string errors = (game.root / "stderr.txt").string();
  std::filesystem::remove(game.root / "QZ5.log");  // the second session's log only
  const pid_t running = game.start({}, 0, {}, errors, inTheDisksMounts);
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kVerdictStartLimit, running)) << game.log();
  ASSERT_EQ(failedAsADiskFails(disk, folder), "");
  const std::string stopErrors = (game.root / "stop.txt").string();
  const int stopStatus = GameFolder::waitExit(game.start({"-U3stop"}, 0, {}, stopErrors, inTheDisksMounts), kVerdictCloseLimit);
  const std::string why = "3 files could not be written (" + std::string(std::strerror(EROFS)) + ").";
  const std::string said = readWholeFile(stopErrors);
  const bool bClosed = said.find(") to close. It closed without saving: " + why) != std::string::npos;
  const bool bClosing = said.find(") to close. It could not save and is still closing: " + why) != std::string::npos;
  EXPECT_TRUE(bClosed || bClosing) << said;
  EXPECT_EQ(stopStatus, STOP_NOT_SAVED) << said;
  EXPECT_EQ(GameFolder::waitExit(running, kVerdictCloseLimit), 1) << readWholeFile(errors);
  const std::string told = readWholeFile(errors);
  for (const char* name : {"QZ5.pro", "QZ5.hst", "QZ5.cfg"})
    EXPECT_NE(told.find("'" + folder + name + "' could not be saved (" + std::strerror(EROFS) + ")"), std::string::npos)
        << name << " in:\n" << told;

  const std::string startErrors = (game.root / "start.txt").string(), secondErrors = (game.root / "second.txt").string();
  std::filesystem::remove(game.root / "QZ5.log");
  const pid_t onTheFailedDisk = game.start({}, 0, {}, startErrors, inTheDisksMounts);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", kVerdictStartLimit, onTheFailedDisk)) << readWholeFile(startErrors);
  const std::string started = readWholeFile(startErrors);
  EXPECT_NE(started.find(game.program + ": This session cannot be saved: the data folder '" + folder +
                         "' cannot be written (" + std::strerror(EROFS) + ").\n"),
            std::string::npos)
      << started;
  EXPECT_EQ(started.find("QZ5.lock"), std::string::npos) << "nothing to mend in the lock file:\n" << started;
  EXPECT_EQ(GameFolder::waitExit(game.start({}, 0, {}, secondErrors, inTheDisksMounts), 30), 1);
  EXPECT_NE(readWholeFile(secondErrors).find("already running"), std::string::npos) << readWholeFile(secondErrors);
  kill(onTheFailedDisk, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(onTheFailedDisk, kVerdictCloseLimit), 1) << "nothing could be saved";
}
