// The real game and the files that are the player's alone: the lock and the log closed to other
// users whatever the umask (the rest follow it), and a lock the file system refuses, told.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "support/AnotherUser.h"
#include "support/GameFolder.h"
#include "support/LockRefusal.h"

namespace fs = std::filesystem;

namespace {
constexpr int kReadyLimit = 120;  // seconds; only a hang runs into it

mode_t rightsOfPlayerFile(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
}  // namespace

// Under the widest umask the lock and the log are the player's alone, and another user can open
// neither; the configuration the game saves follows the umask.
TEST(PlayerFilesTest, AnotherUserCanNeitherReadTheLogNorOpenTheLock) {
  GameFolder game;
  game.useSingleLanguageEdition();
  const pid_t running = game.start({}, 0, {}, "", [] {
    umask(0);
    return true;
  });
  ASSERT_TRUE(game.waitForLog("Entering game loop.", kReadyLimit, running)) << game.log();
  const fs::path lock = game.dataPath / "3.72" / "QZ5.lock";
  const fs::path log = game.root / "QZ5.log";
  EXPECT_EQ(rightsOfPlayerFile(lock), mode_t(0600));
  EXPECT_EQ(rightsOfPlayerFile(log), mode_t(0600));
  if (canActAsAnotherUser()) {
    const auto opens = [](const fs::path& path) { return asAnotherUser([&] { return std::ifstream(path).is_open(); }); };
    EXPECT_EQ(opens(game.root / "QZ5.cfg.static"), std::optional<bool>(true)) << "another user reads what is open to all";
    EXPECT_EQ(opens(lock), std::optional<bool>(false));
    EXPECT_EQ(opens(log), std::optional<bool>(false));
  }
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
  EXPECT_EQ(rightsOfPlayerFile(game.dataPath / "3.72" / "QZ5.cfg"), mode_t(0666)) << "the other files follow the umask";
}

// A file system that refuses every lock: the start says so in one line on standard error and in
// the log, and the game goes on as the only copy it can know of.
TEST(PlayerFilesTest, LockThatCannotBeTakenIsToldAndTheGameGoesOn) {
  if (!withLocksRefused([] { return true; })) GTEST_SKIP() << "the kernel sets no seccomp filter here";
  GameFolder game;
  game.useSingleLanguageEdition();
  const std::string errors = (game.root / "errors.txt").string();
  const pid_t running = game.start({}, 0, {}, errors, refuseLocksFromNowOn);
  ASSERT_TRUE(game.waitForLog("Entering game loop.", kReadyLimit, running)) << game.log() << readWholeFile(errors);
  const std::string told = "The lock file '" + (game.dataPath / "3.72" / "QZ5.lock").string() +
                           "' cannot be locked (" + std::strerror(ENOLCK) +
                           "); a second copy of the game is not refused.";
  EXPECT_EQ(occurrences(readWholeFile(errors), game.program + ": " + told + "\n"), 1u) << readWholeFile(errors);
  EXPECT_EQ(occurrences(game.log(), "WARNING: " + told), 1u) << game.log();
  kill(running, SIGTERM);
  EXPECT_EQ(GameFolder::waitExit(running, 60), 0);
}
