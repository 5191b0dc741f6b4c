#include "platform/win32/InstanceLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/LockHoldingChild.h"
#include "support/AnotherUser.h"
#include "support/LockRefusal.h"

namespace fs = std::filesystem;

namespace {
struct LockFolder {
  LockFolder() : root(fs::temp_directory_path() / ("qz5_lock_" + std::to_string(getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~LockFolder() { fs::remove_all(root); }
  std::string file(const char* name) const { return (root / name).string(); }
  fs::path root;
};

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// What the lock file of this process says: its id and its pid namespace.
std::string thisProcessRecord() {
  struct stat space {};
  EXPECT_EQ(stat("/proc/self/ns/pid", &space), 0);
  return std::to_string(getpid()) + " " + std::to_string(space.st_ino);
}

mode_t rightsOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Opens the file for reading and holds a lock on it (LOCK_SH or LOCK_EX), as long as the process
// lives.
bool holdsLock(const std::string& path, int operation = LOCK_SH) {
  const int fd = open(path.c_str(), O_RDONLY);
  return fd >= 0 && flock(fd, operation | LOCK_NB) == 0;
}

}  // namespace

TEST(InstanceLockTest, OneHolderAtATimeNamedByItsProcessId) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "no file yet";
  InstanceLock first, second;
  ASSERT_EQ(first.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(contents(path), thisProcessRecord());
  EXPECT_EQ(InstanceLock::holder(path), DWORD(getpid()));
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "a released lock names nobody, although the file stays";
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::ACQUIRED);
}

// A close's save is added to the holder's record, where -U3stop reads it: it speaks for that
// process only, outlives the lock, and a new holder's record starts without it. A lock that could
// not record its holder (it locks the folder) records no save either.
TEST(InstanceLockTest, SavedMarkSpeaksForTheProcessThatWroteIt) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  const DWORD self = DWORD(getpid());
  InstanceLock lock;
  ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_FALSE(InstanceLock::hasSaved(path, self));
  EXPECT_TRUE(lock.markSaved());
  EXPECT_TRUE(InstanceLock::hasSaved(path, self));
  EXPECT_FALSE(InstanceLock::hasSaved(path, self + 1));
  EXPECT_EQ(InstanceLock::holder(path), self) << "the record still names its holder";
  lock.release();
  EXPECT_TRUE(InstanceLock::hasSaved(path, self)) << "the save outlives the lock";
  ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_FALSE(InstanceLock::hasSaved(path, self)) << "a new run has not saved";
  lock.release();

  const std::string asFolder = folder.file("folder.lock");
  fs::create_directories(asFolder);
  ASSERT_EQ(lock.acquire(asFolder), InstanceLock::Result::ACQUIRED);
  EXPECT_FALSE(lock.markSaved());
  EXPECT_FALSE(InstanceLock::hasSaved(asFolder, self));
}

// What a crashed copy leaves behind never blocks: only a held lock counts, not the file.
TEST(InstanceLockTest, StaleFileOfAnEndedCopyIsTakenOver) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  std::ofstream(path) << "1\n";
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "process 1 is named but holds nothing";
  InstanceLock lock;
  ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(contents(path), thisProcessRecord());
}

// The lock goes with the process that held it, however it ends.
TEST(InstanceLockTest, LockEndsWithItsProcess) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  LockHoldingChild child([&](InstanceLock& lock) { return lock.acquire(path) == InstanceLock::Result::ACQUIRED; });
  ASSERT_TRUE(child.bTaken);
  EXPECT_EQ(InstanceLock::holder(path), DWORD(child.pid));
  InstanceLock mine;
  EXPECT_EQ(mine.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  child.end();
  EXPECT_EQ(InstanceLock::holder(path), 0u);
  EXPECT_EQ(mine.acquire(path), InstanceLock::Result::ACQUIRED);
}

TEST(InstanceLockTest, MissingFolderLocksNothingAndGarbageNamesNobody) {
  LockFolder folder;
  InstanceLock lock;
  EXPECT_EQ(lock.acquire(folder.file("missing-folder/QZ5.lock")), InstanceLock::Result::UNAVAILABLE);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(lock.problem(), "");
  std::ofstream(folder.file("garbage.lock")) << "not a number";
  InstanceLock holderOfGarbage;
  ASSERT_EQ(holderOfGarbage.acquire(folder.file("garbage.lock")), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(InstanceLock::holder(folder.file("garbage.lock")), DWORD(getpid()));
}

// A lock file left as something else is reported, never followed, read or written, and the
// folder takes its place: a second copy is still refused, and nothing waits on a FIFO.
TEST(InstanceLockTest, LockFileThatIsADirectoryFifoOrLinkLocksTheFolder) {
  struct Case {
    const char* what;
    std::function<void(const LockFolder&)> make;
    const char* reported;
  };
  const Case cases[] = {
      {"directory", [](const LockFolder& f) { fs::create_directory(f.root / "QZ5.lock"); }, "is a folder"},
      {"FIFO", [](const LockFolder& f) { ASSERT_EQ(mkfifo(f.file("QZ5.lock").c_str(), 0644), 0); }, "is a FIFO"},
      {"link to a file",
       [](const LockFolder& f) {
         std::ofstream(f.file("victim")) << "keep me";
         fs::create_symlink(f.root / "victim", f.root / "QZ5.lock");
       },
       "is a symbolic link"},
      {"dangling link", [](const LockFolder& f) { fs::create_symlink(f.root / "nowhere", f.root / "QZ5.lock"); },
       "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LockFolder folder;
    c.make(folder);
    const std::string path = folder.file("QZ5.lock");
    const fs::file_type type = fs::symlink_status(path).type();
    InstanceLock first, second;
    ASSERT_EQ(first.acquire(path), InstanceLock::Result::ACQUIRED);
    EXPECT_TRUE(first.held());
    EXPECT_NE(first.problem().find("'" + path + "' " + c.reported), std::string::npos) << first.problem();
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(InstanceLock::holder(path), DWORD(getpid())) << "the folder's holder, for -U3stop";
    first.release();
    EXPECT_EQ(InstanceLock::holder(path), 0u);
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::ACQUIRED);
    EXPECT_EQ(fs::symlink_status(path).type(), type) << "left as it was";
    EXPECT_FALSE(fs::exists(folder.root / "nowhere"));
    if (fs::exists(folder.root / "victim")) {
      EXPECT_EQ(contents(folder.file("victim")), "keep me");
    }
  }
}

// A lock file this user cannot open (another user's, or mode 000) is reported the same way.
TEST(InstanceLockTest, UnreadableLockFileLocksTheFolder) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  std::ofstream(path) << "1\n";
  fs::permissions(path, fs::perms::none);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);  // root opens anything
    InstanceLock first, second;
    const bool ok = first.acquire(path) == InstanceLock::Result::ACQUIRED &&
                    first.problem().find("cannot be opened (") != std::string::npos &&
                    second.acquire(path) == InstanceLock::Result::HELD_ELSEWHERE;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::none);
}

// A full disk at the start: the lock is taken but the process id cannot be written. The file
// stays empty (no part of an id that would name another process), the start says why, and the
// holder is still found, by the lock itself in /proc/locks. The failed write is a file size
// limit of 0 here, which fails every write as a full disk does.
TEST(InstanceLockTest, FullDiskLockFileWithoutItsIdStillNamesItsHolder) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  std::ofstream(path) << "1\n";  // a stale id from an earlier run
  LockHoldingChild child([&](InstanceLock& lock) {
    const struct rlimit none = {0, 0};
    signal(SIGXFSZ, SIG_IGN);
    return setrlimit(RLIMIT_FSIZE, &none) == 0 && lock.acquire(path) == InstanceLock::Result::ACQUIRED &&
           lock.problem().find("The lock file '" + path + "' could not be written (") != std::string::npos;
  });
  EXPECT_TRUE(child.bTaken);
  EXPECT_EQ(fs::file_size(path), 0u) << "the stale id is gone";
  EXPECT_EQ(InstanceLock::holder(path), DWORD(child.pid));
  InstanceLock second;
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  child.end();
  EXPECT_EQ(InstanceLock::holder(path), 0u);
}

// On an overlay file system /proc/locks may name the device (and inode) of the upper layer's
// file, not those stat gives: the holder is then the process listed with an exclusive flock that
// has the file open. Exact entries still win; shared locks, other kinds and waiters never count.
TEST(InstanceLockTest, HolderIsFoundWhenTheLockListingNamesAnotherDevice) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  LockHoldingChild holder([&](InstanceLock& lock) { return lock.acquire(path) == InstanceLock::Result::ACQUIRED; });
  ASSERT_TRUE(holder.bTaken);
  LockHoldingChild bystander([](InstanceLock&) { return true; });  // has the file not open
  ASSERT_TRUE(bystander.bTaken);
  struct stat file {};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  const auto entry = [](int n, const char* what, pid_t pid, dev_t device, unsigned long long inode) {
    char line[160];
    std::snprintf(line, sizeof line, "%d: %s %d %02x:%02x:%llu 0 EOF\n", n, what, int(pid), major(device),
                  minor(device), inode);
    return std::string(line);
  };
  const dev_t upper = makedev(major(file.st_dev), minor(file.st_dev) + 1);
  const std::string other = entry(1, "FLOCK  ADVISORY  WRITE", bystander.pid, upper, file.st_ino);
  struct Case {
    const char* what;
    std::string listing;
    DWORD expected;
  };
  const Case cases[] = {
      {"upper layer's device", other + entry(2, "FLOCK  ADVISORY  WRITE", holder.pid, upper, file.st_ino),
       DWORD(holder.pid)},
      {"upper layer's device and inode", other + entry(2, "FLOCK  ADVISORY  WRITE", holder.pid, upper, 77),
       DWORD(holder.pid)},
      {"exact entry first", entry(1, "FLOCK  ADVISORY  WRITE", 4242, file.st_dev, file.st_ino) + other, 4242},
      {"only one that has it not open", other, 0},
      {"shared, POSIX and waiting",
       entry(1, "FLOCK  ADVISORY  READ ", holder.pid, upper, file.st_ino) +
           entry(2, "POSIX  ADVISORY  WRITE", holder.pid, upper, file.st_ino) +
           entry(3, "-> FLOCK  ADVISORY  WRITE", holder.pid, upper, file.st_ino),
       0},
      {"garbage", "1: FLOCK ADVISORY WRITE x\n\n:::\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream listing(c.listing);
    EXPECT_EQ(InstanceLock::flockHolder(listing, file), c.expected) << c.listing;
  }
}

// The lock file is the player's alone whatever the umask, a file left with wider rights too: no
// other user can read it or hold a lock on it that would refuse the player's start.
TEST(InstanceLockTest, AnotherUserCanNeitherOpenNorHoldThePlayersLock) {
  struct Case {
    mode_t mask;
    bool bOldFile;  // a file made before, readable by all
  };
  const Case cases[] = {{022, false}, {0, false}, {077, false}, {0277, false}, {022, true}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.mask << (c.bOldFile ? ", old file" : ""));
    LockFolder folder;
    fs::permissions(folder.root, fs::perms(0755));
    const std::string path = folder.file("QZ5.lock");
    if (c.bOldFile) {
      std::ofstream(path) << "1\n";
      fs::permissions(path, fs::perms(0644));
    }
    {
      ScopedUmask mask(c.mask);
      InstanceLock lock;
      ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
      EXPECT_EQ(rightsOf(path), mode_t(0600));
      EXPECT_EQ(lock.problem(), "");
    }
    if (!canActAsAnotherUser()) continue;
    const std::string open = folder.file("open.lock");
    std::ofstream(open) << "1\n";
    fs::permissions(open, fs::perms(0644));
    LockHoldingChild openToAll([&](InstanceLock&) { return becomeAnotherUser() && holdsLock(open); });
    ASSERT_TRUE(openToAll.bTaken) << "another user locks a file open to all";

    LockHoldingChild stranger([&](InstanceLock&) { return becomeAnotherUser() && holdsLock(path); });
    EXPECT_FALSE(stranger.bTaken) << "another user opened or locked the player's lock";
    EXPECT_EQ(asAnotherUser([&] { return std::ifstream(path).is_open(); }), std::optional<bool>(false));
    InstanceLock player;
    EXPECT_EQ(player.acquire(path), InstanceLock::Result::ACQUIRED);
    EXPECT_EQ(InstanceLock::holder(path), DWORD(getpid()));
  }
}

// A lock file left open to all (by an earlier version): another user who opened it then and holds
// a lock on it, shared or exclusive, refuses no start. The start puts a new file of the player's in
// its place, and a second start of the player's is refused as ever.
TEST(InstanceLockTest, AnotherUsersLockOnALockFileOpenToAllRefusesNoStart) {
  if (!canActAsAnotherUser()) GTEST_SKIP() << "only root can act as another user";
  for (const int operation : {LOCK_SH, LOCK_EX}) {
    SCOPED_TRACE(operation == LOCK_SH ? "shared" : "exclusive");
    LockFolder folder;
    fs::permissions(folder.root, fs::perms(0755));
    const std::string path = folder.file("QZ5.lock");
    std::ofstream(path) << "1\n";
    fs::permissions(path, fs::perms(0644));
    LockHoldingChild stranger([&](InstanceLock&) { return becomeAnotherUser() && holdsLock(path, operation); });
    ASSERT_TRUE(stranger.bTaken);
    InstanceLock player, second;
    ASSERT_EQ(player.acquire(path), InstanceLock::Result::ACQUIRED);
    EXPECT_EQ(player.problem(), "The lock file '" + path + "' was held by another user's process; a new one took its "
                                "place.");
    EXPECT_EQ(rightsOf(path), mode_t(0600));
    EXPECT_EQ(contents(path), thisProcessRecord());
    EXPECT_EQ(InstanceLock::holder(path), DWORD(getpid()));
    EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
    EXPECT_EQ(second.problem(), "");
    EXPECT_EQ(fs::directory_iterator(folder.root)->path().filename(), "QZ5.lock") << "nothing else left";
  }
}

// A file system that refuses locks (a network home without a lock manager): the start says so in
// one line and goes on unlocked, the only copy it can know of. A lock file that is something else
// leaves the folder, which cannot be locked either.
TEST(InstanceLockTest, LockThatCannotBeTakenIsToldAndUnavailable) {
  LockFolder folder;
  const std::string file = folder.file("QZ5.lock");
  const std::string other = folder.file("other.lock");
  fs::create_directory(other);
  const std::string noLocks = std::strerror(ENOLCK);
  const std::string told[] = {
      "The lock file '" + file + "' cannot be locked (" + noLocks + "); a second copy of the game is not refused.",
      "The lock file '" + other + "' is a folder; its folder cannot be locked either, so a second copy of the game "
      "is not refused."};
  const std::optional<bool> ok = withLocksRefused([&] {
    bool bTold = true;
    for (const std::string* path : {&file, &other}) {
      InstanceLock lock;
      const bool bRefused = lock.acquire(*path) == InstanceLock::Result::UNAVAILABLE && !lock.held();
      const std::string& expected = told[path == &file ? 0 : 1];
      if (!bRefused || lock.problem() != expected) std::fprintf(stderr, "got: %s\n", lock.problem().c_str());
      bTold = bTold && bRefused && lock.problem() == expected;
    }
    return bTold;
  });
  if (!ok.has_value()) GTEST_SKIP() << "the kernel sets no seccomp filter here";
  EXPECT_TRUE(*ok) << "expected: " << told[0] << "\n and: " << told[1];
  EXPECT_TRUE(fs::is_regular_file(file)) << "made for the next start";
  EXPECT_EQ(InstanceLock::holder(file), 0u) << "nothing was locked";
}
