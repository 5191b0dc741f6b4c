// The real game closed while its data folder takes no file (a full disk, a read-only folder): each
// file it could not save is told on standard error with the system's reason, the exit status is
// not 0, and the files of the session before are there, whole, with no temporary left.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "e2e/SavedAtClose.h"
#include "e2e/SmallDisk.h"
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

// A second session whose folder `spoil` makes unusable once it runs, closed by SIGTERM: what is
// told on standard error and the exit status are checked against `reason`, the files against the
// first session's.
void closeOnASpoiledFolder(const std::function<bool(const SmallDisk&)>& spoil, int reason) {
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
  const pid_t running = game.start({}, 0, {}, errors, [&] { return disk.join(); });
  ASSERT_TRUE(game.waitForLog("Global initialization complete", kSessionStartLimit, running)) << game.log() << readWholeFile(errors);
  ASSERT_TRUE(spoil(disk));
  playThroughTwoClockTicks();  // the settings then hold more time played than the file before
  kill(running, SIGTERM);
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
  EXPECT_NE(game.log().find("Saved."), std::string::npos) << "the close went on to its end\n" << game.log();
}
}  // namespace

TEST(SaveFailureCloseTest, FullDiskAtTheCloseIsToldPerFileAndTheOldFilesStayWhole) {
  closeOnASpoiledFolder([](const SmallDisk& disk) { return disk.fill(); }, ENOSPC);
}

TEST(SaveFailureCloseTest, ReadOnlyFolderAtTheCloseIsToldPerFileAndTheOldFilesStayWhole) {
  closeOnASpoiledFolder([](const SmallDisk& disk) { return disk.makeReadOnly(); }, EROFS);
}
