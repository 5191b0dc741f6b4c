// The real game and the files that are the player's alone: the lock and the log closed to other
// users whatever the umask (the rest follow it), and a lock the file system refuses, told.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "support/AnotherUser.h"
#include "support/GameFolder.h"

namespace fs = std::filesystem;

namespace {
constexpr int kReadyLimit = 120;  // seconds; only a hang runs into it

mode_t rightsOfPlayerFile(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

#if defined(__x86_64__)
constexpr __u32 kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr __u32 kAuditArch = 0;
#endif

// From here on (and in what this process becomes) flock fails with ENOLCK, as on a network home
// without a lock manager; false when the kernel refused the filter.
bool refuseLocksFromNowOn() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
}  // namespace

// Under any umask the lock and the log are the player's alone, and another user can open neither;
// the configuration the game saves follows the umask.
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
  if (kAuditArch == 0) GTEST_SKIP() << "no lock filter for this architecture";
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
