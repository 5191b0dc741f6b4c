// The time played that the settings keep is the session's own length: neither a stop of the
// process nor a step of the wall clock during the session (set by hand, or by NTP) adds to it or
// takes it away, while the times of day the settings store stay wall-clock times. For the step the
// game runs under libfaketime, whose wall clock the test steps while the game runs; the monotonic
// clock is left alone, as a clock step leaves it.
#include <glob.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/SavedAtClose.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

namespace {
constexpr size_t kRunStartTimeAt = 824;
constexpr int64_t kDay = 86400;

// libfaketime of the machine's architecture; empty when it is not installed.
std::string fakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

int64_t le64At(const std::vector<uint8_t>& bytes, size_t offset) {
  return int64_t(uint32_t(le32At(bytes, offset))) | int64_t(le32At(bytes, offset + 4)) << 32;
}

// The wall clock of a game started with it: an offset in seconds from the machine's, which the
// game reads from a file each time it asks for the time.
class FakeWallClock {
public:
  explicit FakeWallClock(const std::filesystem::path& folder) : file(folder / "faketime.rc") {}

  void set(int64_t offset) {
    const std::filesystem::path next = file.string() + ".new";
    std::ofstream(next, std::ios::binary | std::ios::trunc) << (offset < 0 ? "" : "+") << offset << "\n";
    std::filesystem::rename(next, file);  // never read half written
  }

  // The game's environment: the monotonic clocks are not faked (a clock step leaves them), nor is
  // anything shared between processes.
  std::vector<std::string> environment(const std::string& library) const {
    return {"LD_PRELOAD=" + library, "FAKETIME_TIMESTAMP_FILE=" + file.string(), "FAKETIME_NO_CACHE=1",
            "FAKETIME_DONT_FAKE_MONOTONIC=1", "FAKETIME_DISABLE_SHM=1",
            // libfaketime comes before the sanitizer's runtime in the sanitizer build.
            "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  }

private:
  std::filesystem::path file;
};
}  // namespace

// Each session starts a day away from the machine's clock (which the stored start of the run shows)
// and steps back to it a second after the settings were loaded: a day forward, or a day back.
TEST(PlayTimeClockTest, WallClockJumpsLeaveThePlayTimeTheSessionsOwnLength) {
  const std::string library = fakeTimeLibrary();
  ASSERT_FALSE(library.empty()) << "libfaketime is not installed (scripts/install-deps.sh installs it)";
  RecordEngine records;
  for (const int64_t startOffset : {-kDay, kDay}) {
    SCOPED_TRACE(startOffset < 0 ? "the wall clock jumps a day forward" : "the wall clock jumps a day back");
    GameFolder game;
    FakeWallClock wallClock(game.root);
    wallClock.set(startOffset);
    const int64_t started = HstRecord::playTimeClock();
    const int64_t startedWall = int64_t(time(nullptr));
    const pid_t running = game.start({}, 0, wallClock.environment(library));
    ASSERT_TRUE(game.waitForLog("Entering game loop.", 180, running)) << game.log();  // the settings are loaded
    const int64_t loaded = HstRecord::playTimeClock();
    const int64_t loadedWall = int64_t(time(nullptr));
    const int64_t stepAfter = loaded + 1;
    while (HstRecord::playTimeClock() < stepAfter) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wallClock.set(0);
    playThroughTwoClockTicks();
    const int64_t signalled = HstRecord::playTimeClock();
    kill(running, SIGTERM);
    ASSERT_EQ(GameFolder::waitExit(running, 120), 0) << game.log();
    const int64_t ended = HstRecord::playTimeClock();

    const std::vector<uint8_t> settings = savedRecord(savedFolder(game), "QZ5.hst", HstRecord::STORED_SIZE);
    ASSERT_FALSE(settings.empty()) << game.log();
    const int64_t runStart = le64At(settings, kRunStartTimeAt);
    EXPECT_GE(runStart, startedWall + startOffset) << "the run's start is the (fake) wall clock's time of day";
    EXPECT_LE(runStart, loadedWall + startOffset) << "the run's start is the (fake) wall clock's time of day";
    // The game loaded its settings between `started` and `loaded`, and took the close signal
    // between `signalled` and `ended`.
    const int32_t played = le32At(settings, kTotalPlayTimeAt);
    EXPECT_GE(played, signalled - loaded) << "the session's time was lost";
    EXPECT_LE(played, ended - started) << "the wall clock's step was counted";
  }
}

// A stopped process (SIGSTOP: Ctrl+Z in a terminal, a debugger, a desktop freezing a program)
// counts none of its stop as play: the stop is longer than the session's whole run besides.
TEST(PlayTimeClockTest, AStoppedProcessCountsNoPlayTime) {
  constexpr int64_t kStoppedSeconds = 30;
  RecordEngine records;
  GameFolder game;
  game.useSingleLanguageEdition();
  const int64_t started = HstRecord::playTimeClock();
  const pid_t running = game.start();
  // Stopped in the frame loop, past the loading.
  ASSERT_TRUE(game.waitForLog("Global initialization complete", 180, running)) << game.log();
  kill(running, SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(kStoppedSeconds));
  kill(running, SIGCONT);
  ASSERT_TRUE(game.waitForLog("The engine stood still", 120, running)) << game.log();
  playThroughTwoClockTicks();
  kill(running, SIGTERM);
  ASSERT_EQ(GameFolder::waitExit(running, 120), 0) << game.log();
  const int64_t ended = HstRecord::playTimeClock();

  const std::vector<uint8_t> settings = savedRecord(savedFolder(game), "QZ5.hst", HstRecord::STORED_SIZE);
  ASSERT_FALSE(settings.empty()) << game.log();
  const int32_t played = le32At(settings, kTotalPlayTimeAt);
  EXPECT_GE(played, 1) << "the session's own play was lost";
  // The engine counts up to half a second of each stall, and the frame period, as play.
  EXPECT_LE(played, ended - started - kStoppedSeconds + 2) << "the stop was counted as play:\n" << game.log();
}
