// The real game closed while its data folder takes no file (a full disk, a read-only folder), by a
// signal, by the loss of its display or by -U3stop: each file it could not save is told on standard
// error with the system's reason, the exit status is not 0, the files of the session before are
// there, whole, with no temporary left, each tried once, the log says that the save failed, and
// -U3stop tells the copy's own verdict: never that it saved.
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/SavedAtClose.h"
#include "e2e/SmallDisk.h"
#include "e2e/XDesktop.h"
#include "platform/win32/Win32Process.h"
#include "support/GameFolder.h"

namespace {
constexpr int kSessionStartLimit = 120;  // seconds; only a hang runs into either
constexpr int kSessionCloseLimit = 60;
const char* const kClosedFiles[] = {"QZ5.pro", "QZ5.hst", "QZ5.cfg"};

size_t timesTold(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A session on the small disk that saves as it closes; "" when it did, else what went wrong.
std::string playASessionThatSaves(GameFolder& game, const SmallDisk& disk) {
  const pid_t running = game.start({}, 0, {}, (game.root / "first.txt").string(), [&] { return disk.join(); });
  if (!game.waitForLog("Global initialization complete", kSessionStartLimit, running)) return "no start: " + game.log();
  playThroughTwoClockTicks();
  kill(running, SIGTERM);
  const int status = GameFolder::waitExit(running, kSessionCloseLimit);
  if (status != 0) return "the first session ended with " + std::to_string(status) + ": " + game.log();
  return missingFromClose(disk.seen(savedFolder(game)));
}

// How the second session is ended: a signal, its X server ended under it, or -U3stop from a second
// process of the same program and data folder.
enum class Close { SIGTERM_SIGNAL, DISPLAY_LOST, STOP_REQUEST };

// How the second session's folder stops taking files while it runs.
enum class Spoil { FULL_DISK, READ_ONLY };

// A case: its name, the folder's state, the session's end.
struct Ending {
  const char* label;
  Spoil spoil;
  Close close;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.label; }

class SaveFailureCloseTest : public ::testing::TestWithParam<Ending> {};

// Makes the running session's folder take no file; the reason its saves then fail is returned.
int spoilTheFolder(Spoil spoil, const SmallDisk& disk) {
  if (spoil == Spoil::FULL_DISK) return disk.fill() ? ENOSPC : 0;
  return disk.makeReadOnly() ? EROFS : 0;
}

// Ends the running session as `close` says; "" when it was asked, else what went wrong. -U3stop
// passes on what the copy told it: that it could not save, and why (`reason`).
std::string endTheSession(Close close, pid_t running, GameFolder& game, const SmallDisk& disk, XDesktop& desktop,
                          int reason) {
  if (close == Close::SIGTERM_SIGNAL) return kill(running, SIGTERM) == 0 ? "" : "no SIGTERM";
  if (close == Close::DISPLAY_LOST) return desktop.endServer() ? "" : "the X server did not end";
  // The asking copy waits for the close, and says whether the lock was marked saved.
  const std::string stopErrors = (game.root / "stop.txt").string();
  const pid_t stopper = game.start({"-U3stop"}, 0, {}, stopErrors, [&] { return disk.join(); });
  const int status = GameFolder::waitExit(stopper, kSessionCloseLimit);
  const std::string said = readWholeFile(stopErrors);
  if (said.find("asked the running copy (pid " + std::to_string(running) + ") to close.") == std::string::npos)
    return "-U3stop did not ask the copy (" + std::to_string(status) + "): " + said;
  if (said.find("It saved") != std::string::npos) return "-U3stop claims a save that failed: " + said;
  const std::string why = "could not be written (" + std::string(std::strerror(reason)) + ").";
  if (said.find("It closed without saving: 3 files " + why) == std::string::npos &&
      said.find("It could not save and is still closing: 3 files " + why) == std::string::npos)
    return "-U3stop did not tell the copy's own verdict: " + said;
  if (status != STOP_NOT_SAVED) return "-U3stop exited with " + std::to_string(status) + " for a close without a save: " + said;
  return "";
}

// A second session whose folder is spoiled once it runs, then ended, as `ending` says: what is
// told on standard error and the exit status are checked against the reason the saves fail, the
// files against the first session's.
void closeOnASpoiledFolder(const Ending& ending) {
  const Close close = ending.close;
  XDesktop desktop;
  std::vector<std::string> environment;
  if (close == Close::DISPLAY_LOST) {
    for (const char* tool : {"Xvfb", "xdpyinfo"}) {
      ASSERT_TRUE(XDesktop::hasProgram(tool)) << tool << " is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(desktop.start(false)) << "no free X display (QZ5_TEST_X_DISPLAYS, else :141 to :149)";
    environment = {"DISPLAY=" + desktop.display, "SDL_VIDEODRIVER=x11"};
  }
  RecordEngine records;  // reads the saved records back
  GameFolder game;
  game.useSingleLanguageEdition();
  SmallDisk disk(game.dataPath.string(), "2m");
  ASSERT_TRUE(disk.ready()) << PrivateMounts::problem();
  ASSERT_EQ(playASessionThatSaves(game, disk), "");
  const std::string folder = savedFolder(game);
  std::map<std::string, std::string> before;
  for (const char* name : kClosedFiles) before[name] = readWholeFile(disk.seen(folder + name));

  const std::string errors = (game.root / "stderr.txt").string();
  std::filesystem::remove(game.root / "QZ5.log");  // the second session's log only
  const pid_t running = game.start({}, 0, environment, errors, [&] { return disk.join(); });
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kSessionStartLimit, running)) << game.log() << readWholeFile(errors);
  const int reason = spoilTheFolder(ending.spoil, disk);
  ASSERT_NE(reason, 0) << "the folder could not be spoiled";
  playThroughTwoClockTicks();  // the settings then hold more time played than the file before
  EXPECT_EQ(endTheSession(close, running, game, disk, desktop, reason), "");
  EXPECT_EQ(GameFolder::waitExit(running, kSessionCloseLimit), 1) << game.log() << readWholeFile(errors);

  const std::string told = readWholeFile(errors);
  for (const char* name : kClosedFiles) {
    EXPECT_EQ(timesTold(told, game.program + ": '" + folder + name + "' could not be saved (" +
                                    std::strerror(reason) + "); what was there before is kept.\n"),
              1u)
        << name << " in:\n" << told;
    EXPECT_EQ(readWholeFile(disk.seen(folder + name)), before[name]) << name << " is the first session's, whole";
  }
  EXPECT_EQ(missingFromClose(disk.seen(folder)), "");
  // The log tells the save that failed as such, and each file was tried once.
  const std::string log = game.log();
  EXPECT_NE(log.find("WARNING: Not everything could be saved: 3 files could not be written (" +
                     std::string(std::strerror(reason)) + ")."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("): Saved."), std::string::npos) << log;
  for (const char* name : kClosedFiles)
    EXPECT_EQ(timesTold(log, "WARNING: Could not write '" + folder + name + "'"), 1u) << name << " in:\n" << log;
  if (close == Close::DISPLAY_LOST) {
    EXPECT_NE(game.log().find("WARNING: The display is gone; saving and leaving."), std::string::npos) << game.log();
  }
}
}  // namespace

TEST_P(SaveFailureCloseTest, FailedSavesAreToldPerFileWithAFailingStatusAndTheOldFilesStayWhole) {
  closeOnASpoiledFolder(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Ending, SaveFailureCloseTest,
    ::testing::Values(Ending{"FullDiskTerminated", Spoil::FULL_DISK, Close::SIGTERM_SIGNAL},
                      Ending{"FullDiskDisplayLost", Spoil::FULL_DISK, Close::DISPLAY_LOST},
                      Ending{"FullDiskStopRequest", Spoil::FULL_DISK, Close::STOP_REQUEST},
                      Ending{"ReadOnlyFolderTerminated", Spoil::READ_ONLY, Close::SIGTERM_SIGNAL},
                      Ending{"ReadOnlyFolderDisplayLost", Spoil::READ_ONLY, Close::DISPLAY_LOST},
                      Ending{"ReadOnlyFolderStopRequest", Spoil::READ_ONLY, Close::STOP_REQUEST}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.label); });
