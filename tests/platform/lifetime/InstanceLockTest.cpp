#include "platform/lifetime/InstanceLock.h"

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

#include "platform/lifetime/LockHoldingChild.h"
#include "platform/lifetime/CloseVerdict.h"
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

// What the lock file of process pid (of this pid namespace) says: its id and its pid namespace.
std::string recordOf(pid_t pid) {
  struct stat space {};
  EXPECT_EQ(stat("/proc/self/ns/pid", &space), 0);
  return std::to_string(pid) + " " + std::to_string(space.st_ino);
}

mode_t rightsOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// How another process locks a file it opened for reading: as a copy of the game does on a
// read-only disk (a shared record lock), or as an earlier version did (a flock).
enum class LockKind { RECORD, FLOCK };

// Opens the file for reading and holds a shared lock on it, as long as the process lives.
bool holdsLock(const std::string& path, LockKind kind = LockKind::RECORD) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  if (kind == LockKind::FLOCK) return flock(fd, LOCK_SH | LOCK_NB) == 0;
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &shared) == 0;
}

// The holder of the lock at path as another process (-U3stop) finds it: a process does not see
// its own record locks, and it would drop them by closing the file it opened to look.
DWORD holderSeenFromElsewhere(const std::string& path) {
  int answer[2];
  if (pipe(answer) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    const DWORD pid = InstanceLock::holder(path);
    _exit(write(answer[1], &pid, sizeof pid) == sizeof pid ? 0 : 1);
  }
  close(answer[1]);
  DWORD pid = 0;
  if (child < 0 || read(answer[0], &pid, sizeof pid) != sizeof pid) pid = 0;
  close(answer[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return pid;
}

}  // namespace

TEST(InstanceLockTest, OneHolderAtATimeNamedByItsProcessId) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "no file yet";
  std::optional<LockHoldingChild> first(std::in_place, [&](InstanceLock& lock) {
    return lock.acquire(path) == InstanceLock::Result::ACQUIRED;
  });
  ASSERT_TRUE(first->bTaken);
  EXPECT_EQ(contents(path), recordOf(first->pid));
  EXPECT_EQ(InstanceLock::holder(path), DWORD(first->pid));
  InstanceLock second;
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  EXPECT_FALSE(second.held());

  first.reset();
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "a released lock names nobody, although the file stays";
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(holderSeenFromElsewhere(path), DWORD(getpid()));
}

namespace {
// A lock held by a child that forks a grandchild of its own, which keeps all the child has open
// (as a library's child does between its fork and its exec); the child is then killed.
struct KilledWithAForkedChild {
  explicit KilledWithAForkedChild(const std::string& path) {
    int told[2];
    if (pipe(told) != 0) return;
    holder.emplace([&](InstanceLock& lock) {
      if (lock.acquire(path) != InstanceLock::Result::ACQUIRED) return false;
      const pid_t forked = fork();
      if (forked == 0) {  // has run what a fork runs in its child; waits to be killed
        const pid_t self = getpid();
        if (write(told[1], &self, sizeof self) != sizeof self) _exit(2);
        for (int second = 0; second < 120; ++second) sleep(1);
        _exit(0);
      }
      return forked > 0;
    });
    close(told[1]);
    if (!holder->bTaken || read(told[0], &grandchild, sizeof grandchild) != sizeof grandchild) grandchild = -1;
    close(told[0]);
    holder->end();
  }
  ~KilledWithAForkedChild() {
    if (grandchild > 0) kill(grandchild, SIGKILL);
  }
  KilledWithAForkedChild(const KilledWithAForkedChild&) = delete;
  KilledWithAForkedChild& operator=(const KilledWithAForkedChild&) = delete;
  bool lives() const { return grandchild > 0 && kill(grandchild, 0) == 0; }

  std::optional<LockHoldingChild> holder;
  pid_t grandchild = -1;
};
}  // namespace

// A copy killed while a child it forked lives (a library's child that has not exec'd yet) leaves
// no lock behind: the lock file's record lock is its process's alone, and a forked child closes
// the folder's lock (where the lock file is a folder) as it starts.
TEST(InstanceLockTest, LockOfAKilledCopyIsFreeWhileItsForkedChildLives) {
  for (const bool bFolder : {false, true}) {
    SCOPED_TRACE(bFolder ? "the folder locked" : "the lock file locked");
    LockFolder folder;
    const std::string path = folder.file("QZ5.lock");
    if (bFolder) fs::create_directory(path);
    KilledWithAForkedChild copy(path);
    ASSERT_TRUE(copy.lives()) << "no child of the copy's";
    EXPECT_EQ(InstanceLock::holder(path), 0u);
    InstanceLock next;
    EXPECT_EQ(next.acquire(path), InstanceLock::Result::ACQUIRED);
  }
}

// The close's verdict is told in memory, where -U3stop reads it through /proc also after the copy
// ended: whatever the lock is held on (the file, the folder), and told anew by a new run.
TEST(InstanceLockTest, VerdictOfTheCloseIsReadFromTheCopyWhateverItsLockIsOn) {
  for (const bool bFolder : {false, true}) {
    SCOPED_TRACE(bFolder ? "the folder locked" : "the lock file locked");
    LockFolder folder;
    const std::string path = folder.file("QZ5.lock");
    if (bFolder) fs::create_directory(path);
    LockHoldingChild copy([&](InstanceLock& lock) {
      return lock.acquire(path) == InstanceLock::Result::ACQUIRED && lock.markSaved() &&
             lock.acquire(path) == InstanceLock::Result::ACQUIRED &&
             lock.markNotSaved("'/x/QZ5.cfg' could not be written (\x1b[31mNo space\nleft)");
    });
    ASSERT_TRUE(copy.bTaken);
    const int verdict = CloseVerdict::openOf(DWORD(copy.pid));
    ASSERT_GE(verdict, 0) << "no verdict found in the copy's descriptors";
    copy.end();
    const CloseVerdict::Told told = CloseVerdict::read(verdict);
    close(verdict);
    EXPECT_EQ(told.kind, CloseVerdict::Kind::NOT_SAVED) << "the new run's, not the earlier one's";
    EXPECT_EQ(told.why, "'/x/QZ5.cfg' could not be written (?[31mNo space") << "one line, without control bytes";
  }
  EXPECT_EQ(CloseVerdict::openOf(DWORD(getpid())), -1) << "this process told nothing";
  InstanceLock unheld;
  EXPECT_FALSE(unheld.markSaved()) << "no lock taken, no verdict";
}

// What a crashed copy leaves behind never blocks: only a held lock counts, not the file.
TEST(InstanceLockTest, StaleFileOfAnEndedCopyIsTakenOver) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  std::ofstream(path) << "1\n";
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "process 1 is named but holds nothing";
  InstanceLock lock;
  ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(contents(path), recordOf(getpid()));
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
  LockHoldingChild holderOfGarbage(
      [&](InstanceLock& lock) { return lock.acquire(folder.file("garbage.lock")) == InstanceLock::Result::ACQUIRED; });
  ASSERT_TRUE(holderOfGarbage.bTaken);
  EXPECT_EQ(InstanceLock::holder(folder.file("garbage.lock")), DWORD(holderOfGarbage.pid));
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
    EXPECT_EQ(holderSeenFromElsewhere(path), DWORD(getpid()));
  }
}

// A lock file left open to all (by an earlier version): another user who opened it then and holds
// a lock on it refuses no start. A shared record lock, which would refuse the player's, makes the
// start put a new file of the player's in its place; a flock (an earlier version's kind) refuses
// nothing. A second start of the player's is refused as ever.
TEST(InstanceLockTest, AnotherUsersLockOnALockFileOpenToAllRefusesNoStart) {
  if (!canActAsAnotherUser()) GTEST_SKIP() << "only root can act as another user";
  for (const LockKind kind : {LockKind::RECORD, LockKind::FLOCK}) {
    SCOPED_TRACE(kind == LockKind::RECORD ? "record lock" : "flock");
    LockFolder folder;
    fs::permissions(folder.root, fs::perms(0755));
    const std::string path = folder.file("QZ5.lock");
    std::ofstream(path) << "1\n";
    fs::permissions(path, fs::perms(0644));
    LockHoldingChild stranger([&](InstanceLock&) { return becomeAnotherUser() && holdsLock(path, kind); });
    ASSERT_TRUE(stranger.bTaken);
    InstanceLock player;
    ASSERT_EQ(player.acquire(path), InstanceLock::Result::ACQUIRED);
    const std::string replaced =
        "The lock file '" + path + "' was held by another user's process; a new one took its place.";
    EXPECT_EQ(player.problem(), kind == LockKind::FLOCK ? "" : replaced);
    EXPECT_EQ(rightsOf(path), mode_t(0600));
    EXPECT_EQ(holderSeenFromElsewhere(path), DWORD(getpid()));
    const std::optional<bool> refused = checkInChild([] { return true; }, [&] {
      InstanceLock second;
      return second.acquire(path) == InstanceLock::Result::HELD_ELSEWHERE && second.problem().empty();
    });
    EXPECT_EQ(refused, std::optional<bool>(true));
    EXPECT_EQ(contents(path), recordOf(getpid()));  // last: closing what it opens gives the lock back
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
