#include "platform/win32/Win32Process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/SmallDisk.h"
#include "platform/lifetime/LockHoldingChild.h"
#include "support/AnotherUser.h"
#include "support/ChildCheck.h"
#include "support/LockRefusal.h"
#include "support/TestEngine.h"

TEST(Win32ProcessTest, SnapshotListsThisProcessWithItsExecutableAndParent) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = 296;
  bool found = false;
  int count = 0;
  for (BOOL ok = Process32First(snapshot, &entry); ok; ok = Process32Next(snapshot, &entry)) {
    ++count;
    if (entry.th32ProcessID != GetCurrentProcessId()) continue;
    found = true;
    EXPECT_EQ(std::string(entry.szExeFile), "test_platform");
    EXPECT_EQ(entry.th32ParentProcessID, DWORD(getppid()));
    EXPECT_GE(entry.cntThreads, 1u);
  }
  EXPECT_TRUE(found);
  EXPECT_GT(count, 1);
  // The walk can start again.
  EXPECT_TRUE(Process32First(snapshot, &entry));
  CloseHandle(snapshot);
}

TEST(Win32ProcessTest, RefusesOtherSnapshotKindsAndBadHandles) {
  EXPECT_EQ(CreateToolhelp32Snapshot(0x8, 0), INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  EXPECT_FALSE(Process32First(nullptr, &entry));
  EXPECT_FALSE(requestProcessClose(0));
}

namespace {
// Runs the steps in a child with QZ5_TEST_STOP_AT set to stopAt (unset when null): the steps at
// which the child stopped, and its exit code (4 when it never stopped but was still asked to).
std::pair<std::vector<std::string>, int> runSteps(const char* stopAt, const std::vector<std::string>& steps) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (stopAt) setenv(TEST_STOP_VARIABLE, stopAt, 1);
    else unsetenv(TEST_STOP_VARIABLE);
    for (size_t i = 0; i < steps.size(); ++i) {
      const char index = char(i);  // the step about to be taken
      if (write(report[1], &index, 1) != 1) _exit(2);
      stopAtTestStep(steps[i]);
    }
    _exit(isTestStopPending() ? 4 : 3);
  }
  close(report[1]);
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  std::vector<std::string> stoppedAt;
  int status = 0;
  char index = -1;
  while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
    while (read(report[0], &index, 1) == 1) {
    }
    stoppedAt.push_back(index >= 0 ? steps[size_t(index)] : "before any step");
    kill(child, SIGCONT);
  }
  close(report[0]);
  return {stoppedAt, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
}  // namespace

// The test hook stops the process once, at the step named, and nowhere without the variable.
TEST(Win32ProcessTest, TestStopHookStopsOnceAtTheNamedStepAndIsInertOtherwise) {
  const std::vector<std::string> steps = {"window", "engine", "screen:Loader:2", "engine"};
  EXPECT_EQ(runSteps(nullptr, steps), std::make_pair(std::vector<std::string>{}, 3));
  EXPECT_EQ(runSteps("", steps), std::make_pair(std::vector<std::string>{}, 3));
  EXPECT_EQ(runSteps("elsewhere", steps), std::make_pair(std::vector<std::string>{}, 4));
  EXPECT_EQ(runSteps("engine", steps), std::make_pair(std::vector<std::string>{"engine"}, 3));
  EXPECT_EQ(runSteps("screen:Loader:2", steps), std::make_pair(std::vector<std::string>{"screen:Loader:2"}, 3));
}

// -U3stop tells what it did, each outcome with an exit code of its own.
TEST(Win32ProcessTest, StoppingTheRunningCopySaysWhatItDid) {
  TempFolder folder;
  const std::string path = folder / "QZ5.lock";
  StopReport report = stopRunningCopy({path}, "");
  EXPECT_EQ(report.exitCode, STOP_NONE_RUNNING);
  EXPECT_EQ(report.message, "no running copy found.");

  report = stopRunningCopy({}, "  HOME is not set\n  the user database has no entry for user id 9\n");
  EXPECT_EQ(report.exitCode, STOP_FAILED);
  EXPECT_EQ(report.message,
            "no folder for your files, so no running copy can be looked for. Looked at:\n  HOME is not set\n"
            "  the user database has no entry for user id 9");

  LockHoldingChild running([&](InstanceLock& lock) {
    signal(SIGTERM, SIG_DFL);  // whatever an earlier test of this program set: the request ends it
    return lock.acquire(path) == InstanceLock::Result::ACQUIRED;
  });
  ASSERT_TRUE(running.bTaken);
  const std::string copy = "the running copy (pid " + std::to_string(running.pid) + ")";
  if (canActAsAnotherUser()) {  // the copy and its lock are another user's: nothing to read or ask
    chmod(folder.path().c_str(), 0755);
    const std::optional<bool> told = asAnotherUser([&] {
      const StopReport refused = stopRunningCopy({path}, "");
      const bool ok = refused.exitCode == STOP_FAILED &&
                      refused.message == "cannot tell which process to ask to close: the lock file is another user's.";
      if (!ok) std::fprintf(stderr, "%d %s\n", refused.exitCode, refused.message.c_str());
      return ok;
    });
    EXPECT_EQ(told, std::optional<bool>(true));
  }
  // The data folders are looked at in turn: a held lock whose holder cannot be named (its record
  // names a process of another pid namespace) is passed over for one whose holder can.
  TempFolder earlier;
  LockHoldingChild unnamed([&](InstanceLock& lock) {
    const std::string record = "999999999 1\n";
    if (lock.acquire(earlier / "QZ5.lock") != InstanceLock::Result::ACQUIRED) return false;
    // Kept open: closing a descriptor of the file would give its lock back.
    const int fd = open((earlier / "QZ5.lock").c_str(), O_WRONLY | O_CLOEXEC);
    return fd >= 0 && ftruncate(fd, 0) == 0 && write(fd, record.data(), record.size()) == ssize_t(record.size());
  });
  ASSERT_TRUE(unnamed.bTaken);
  EXPECT_EQ(stopRunningCopy({earlier / "QZ5.lock"}, "").message,
            "cannot tell which process to ask to close: it runs in another pid namespace (a container or a sandbox); "
            "close it there.");
  report = stopRunningCopy({earlier / "missing/QZ5.lock", earlier / "QZ5.lock", path}, "");
  EXPECT_EQ(report.exitCode, STOP_NOT_SAVED);
  EXPECT_EQ(report.message, "asked " + copy + " to close. It closed.");
  const int status = running.waitEnd(30);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

namespace {
InstanceLock* lockOfTheCopy = nullptr;  // in a LockHoldingChild
std::string fileOfTheCopy;             // where it saves

// Saves as a close does, and tells -U3stop what came of it.
void triesToSave() {
  const int fd = open(fileOfTheCopy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    lockOfTheCopy->markSaved();
  } else {
    lockOfTheCopy->markNotSaved("'" + fileOfTheCopy + "' could not be written (" + std::strerror(errno) + ")");
  }
}
void triesToSaveAndEnds(int) {
  triesToSave();
  _exit(0);
}
void triesToSaveAndWaits(int) {
  triesToSave();
  for (;;) pause();  // a teardown that waits on something
}
}  // namespace

// A copy whose data folder turned read-only while it ran is found and asked with read access
// alone, and -U3stop says what the copy's save came to in the copy's own words, told in memory as
// the disk takes nothing. The folder turns read-only as a full or failing disk's does (its file
// system remounted so, for every user), or by its rights and its lock file's, for a player who is
// not root.
TEST(Win32ProcessTest, CopyOnAFolderTurnedReadOnlyIsAskedAndToldAsUnableToSave) {
  ASSERT_EQ(PrivateMounts::problem(), "");
  const struct Case {
    const char* what;
    bool bByRights;        // else by a read-only mount
    void (*onClose)(int);  // what the copy does when asked
    int exitCode;
    const char* says;  // before the reason
  } cases[] = {
      {"remounted, ends", false, triesToSaveAndEnds, STOP_NOT_SAVED, "It closed without saving: "},
      {"remounted, waits", false, triesToSaveAndWaits, STOP_NOT_SAVED, "It could not save and is still closing: "},
      {"by rights, ends", true, triesToSaveAndEnds, STOP_NOT_SAVED, "It closed without saving: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bByRights && !canActAsAnotherUser()) continue;  // root would write all the same
    TempFolder folder;
    std::optional<SmallDisk> disk;
    if (!c.bByRights) disk.emplace(folder.path(), "1m");
    ASSERT_TRUE(c.bByRights ? chown(folder.path().c_str(), kAnotherUserId, kAnotherUserId) == 0 : disk->ready());
    // The copy and -U3stop: the player, on the disk.
    const auto asThePlayer = [&] { return disk ? disk->join() : becomeAnotherUser() && dieWithTheTest(getppid()); };
    const std::string path = folder / "QZ5.lock";
    LockHoldingChild running([&](InstanceLock& lock) {
      lockOfTheCopy = &lock;
      fileOfTheCopy = folder / "QZ5.cfg";

      signal(SIGTERM, c.onClose);
      // A process that became another user without an exec keeps its /proc from that user: the
      // player's copy, started as the player, lets the player look.
      return asThePlayer() && prctl(PR_SET_DUMPABLE, 1) == 0 && lock.acquire(path) == InstanceLock::Result::ACQUIRED;
    });
    ASSERT_TRUE(running.bTaken);
    ASSERT_TRUE(disk ? disk->makeReadOnly()
                     : chmod(path.c_str(), 0444) == 0 && chmod(folder.path().c_str(), 0555) == 0);
    const std::string told = "asked the running copy (pid " + std::to_string(running.pid) + ") to close. " + c.says +
                             "'" + folder.path() + "/QZ5.cfg' could not be written (" +
                             std::strerror(c.bByRights ? EACCES : EROFS) + ").";
    const std::optional<bool> ok = checkInChild(asThePlayer, [&] {
      const StopReport report = stopRunningCopy({path}, "");
      if (report.message != told) std::fprintf(stderr, "%d %s\n", report.exitCode, report.message.c_str());
      return report.exitCode == c.exitCode && report.message == told;
    });
    EXPECT_EQ(ok, std::optional<bool>(true)) << told;
  }
}

// A disk that takes no write (read-only here, a failed ext4 alike): the lock file is opened for
// reading and a shared record lock taken, with no word about the lock file. A copy that started
// before the disk turned read-only refuses such a start, and such a copy refuses a second one
// and is found and asked by -U3stop.
TEST(Win32ProcessTest, CopyStartedOnAReadOnlyDiskHoldsASharedLockThatRefusesASecond) {
  ASSERT_EQ(PrivateMounts::problem(), "");
  TempFolder folder;
  SmallDisk disk(folder.path(), "1m");
  ASSERT_TRUE(disk.ready());
  const auto onTheDisk = [&disk] { return disk.join(); };
  const std::string path = folder / "QZ5.lock";
  std::optional<LockHoldingChild> earlier(std::in_place, [&](InstanceLock& lock) {
    return disk.join() && lock.acquire(path) == InstanceLock::Result::ACQUIRED;
  });
  ASSERT_TRUE(earlier->bTaken);
  ASSERT_TRUE(disk.makeReadOnly());
  const auto refused = [&] {
    InstanceLock second;
    return second.acquire(path) == InstanceLock::Result::HELD_ELSEWHERE;
  };
  EXPECT_EQ(checkInChild(onTheDisk, refused), std::optional<bool>(true)) << "by the earlier copy's lock";
  earlier.reset();
  LockHoldingChild onReadOnly([&](InstanceLock& lock) {
    signal(SIGTERM, SIG_DFL);  // whatever an earlier test of this program set: the request ends it
    return disk.join() && lock.acquire(path) == InstanceLock::Result::ACQUIRED && lock.problem().empty();
  });
  ASSERT_TRUE(onReadOnly.bTaken);
  EXPECT_EQ(checkInChild(onTheDisk, refused), std::optional<bool>(true)) << "by the shared lock";
  const std::string told = "asked the running copy (pid " + std::to_string(onReadOnly.pid) + ") to close. It closed.";
  EXPECT_EQ(checkInChild(onTheDisk, [&] { return stopRunningCopy({path}, "").message == told; }),
            std::optional<bool>(true))
      << told;
}

// A copy that ends between -U3stop naming it and asking it (its own close, a crash) is not
// "could not be asked": it closed.
TEST(Win32ProcessTest, CopyThatEndsBeforeItIsAskedIsToldAsClosed) {
  TempFolder folder;
  const std::string path = folder / "QZ5.lock";
  LockHoldingChild running([&](InstanceLock& lock) { return lock.acquire(path) == InstanceLock::Result::ACQUIRED; });
  ASSERT_TRUE(running.bTaken);
  const std::string told = "asked the running copy (pid " + std::to_string(running.pid) + ") to close. It closed.";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t stopper = fork();
  if (stopper == 0) {
    setenv(TEST_STOP_VARIABLE, "asking", 1);
    const StopReport stop = stopRunningCopy({path}, "");
    const bool ok = stop.exitCode == STOP_NOT_SAVED && stop.message == told;
    if (!ok) std::fprintf(stderr, "%d %s\n", stop.exitCode, stop.message.c_str());
    _exit(write(report[1], &ok, 1) == 1 ? 0 : 2);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(stopper, &status, WUNTRACED), stopper);
  ASSERT_TRUE(WIFSTOPPED(status)) << "no stop before the request";
  running.end();  // gone, and reaped: its id names no process
  kill(stopper, SIGCONT);
  bool ok = false;
  EXPECT_EQ(read(report[0], &ok, 1), 1);
  close(report[0]);
  waitpid(stopper, nullptr, 0);
  EXPECT_TRUE(ok) << told;
}

namespace {
void marksItsSaveAndEnds(int) {
  lockOfTheCopy->markSaved();
  _exit(0);
}
void marksItsSaveAndWaits(int) {
  lockOfTheCopy->markSaved();
  for (;;) pause();  // a teardown that waits on something
}
// As the game does where its display does not answer: saved, the lock given back, and the rest
// of the close waits.
void marksItsSaveFreesItsLockAndWaits(int) {
  lockOfTheCopy->markSaved();
  lockOfTheCopy->release();
  for (;;) pause();
}
void failsToSaveAndEnds(int) {
  lockOfTheCopy->markNotSaved("3 files could not be written (No space left on device)");
  _exit(1);
}
}  // namespace

// -U3stop waits for the copy it asked: it says that the copy saved, or did not and why, only as
// the copy told it, that it closed only once its process has ended (not when its lock is free),
// and, with an exit code of its own, that it has not saved when neither came within its bound.
TEST(Win32ProcessTest, StopExitStatusAndWordsTellWhetherTheCopySaved) {
  const struct Case {
    const char* what;
    void (*onClose)(int);  // SIG_IGN: a copy whose close never comes
    int exitCode;
    const char* says;
  } cases[] = {
      {"saves and ends", marksItsSaveAndEnds, STOP_SAVED, "It saved and closed."},
      {"saves and goes on closing", marksItsSaveAndWaits, STOP_SAVED, "It saved and is still closing."},
      {"saves, lets its lock go and goes on closing", marksItsSaveFreesItsLockAndWaits, STOP_SAVED,
       "It saved and is still closing."},
      {"cannot save and ends", failsToSaveAndEnds, STOP_NOT_SAVED,
       "It closed without saving: 3 files could not be written (No space left on device)."},
      {"ends without a word", SIG_DFL, STOP_NOT_SAVED, "It closed."},
      {"waits without a save", SIG_IGN, STOP_NOT_SAVED,
       "It has not saved within 6 s (its display or disk may not answer)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder / "QZ5.lock";
    LockHoldingChild running([&](InstanceLock& lock) {
      lockOfTheCopy = &lock;
      signal(SIGTERM, c.onClose);
      return lock.acquire(path) == InstanceLock::Result::ACQUIRED;
    });
    ASSERT_TRUE(running.bTaken);
    const StopReport report = stopRunningCopy({path}, "");
    EXPECT_EQ(report.exitCode, c.exitCode);
    EXPECT_EQ(report.message, "asked the running copy (pid " + std::to_string(running.pid) + ") to close. " + c.says);
  }
}

namespace {
// In the first process of a pid namespace: its next child gets the id `pid` there; false when
// the kernel lets no one choose (a container without the right).
bool chooseNextPid(pid_t pid) {
  const std::string text = std::to_string(pid - 1);
  const int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
  const bool bChosen = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (fd >= 0) close(fd);
  return bChosen;
}

// Whether this process may make a pid namespace and choose the ids in it (root, in a container
// that allows it).
bool canNumberAPidNamespace() {
  const auto inNamespace = [] {
    const pid_t first = fork();
    if (first == 0) _exit(chooseNextPid(4242) ? 0 : 1);
    int status = 0;
    return first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  return checkInChild([] { return unshare(CLONE_NEWPID) == 0; }, inNamespace).value_or(false);
}

// In this (forked) process: a new pid namespace, as a container makes, whose copy of the game
// takes the lock under the id `pid` (which names another process out here). True once it holds
// the lock; it keeps it until this process ends.
bool holdLockInNewPidNamespace(const std::string& path, pid_t pid) {
  int ready[2];
  if (unshare(CLONE_NEWPID) != 0 || pipe(ready) != 0) return false;
  if (fork() == 0) {  // the namespace's first process: all in it end with it
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (chooseNextPid(pid) && fork() == 0) {
      InstanceLock lock;
      const char held = getpid() == pid && lock.acquire(path) == InstanceLock::Result::ACQUIRED ? 1 : 0;
      if (write(ready[1], &held, 1) != 1) _exit(2);
      pause();
    }
    pause();
    _exit(0);
  }
  char held = 0;
  return read(ready[0], &held, 1) == 1 && held == 1;
}
}  // namespace

// A copy in another pid namespace (a container, a sandbox) wrote its id as that namespace numbers
// it: here the number names another process, which is never signalled; -U3stop says it cannot tell.
TEST(Win32ProcessTest, CopyInAnotherPidNamespaceIsNotAskedByItsNumber) {
  if (!canNumberAPidNamespace()) GTEST_SKIP() << "no pid namespace can be made and numbered here (root, a container that allows it)";
  TempFolder folder;
  const std::string path = folder / "QZ5.lock";
  LockHoldingChild bystander([](InstanceLock&) {
    signal(SIGTERM, SIG_DFL);  // a request would end it
    return true;
  });
  ASSERT_TRUE(bystander.bTaken);
  LockHoldingChild contained([&](InstanceLock&) { return holdLockInNewPidNamespace(path, bystander.pid); });
  ASSERT_TRUE(contained.bTaken) << "no copy in a pid namespace of its own under pid " << bystander.pid;

  const StopReport report = stopRunningCopy({path}, "");
  EXPECT_EQ(report.exitCode, STOP_FAILED);
  EXPECT_EQ(report.message,
            "cannot tell which process to ask to close: it runs in another pid namespace (a container or a sandbox); "
            "close it there.");
  EXPECT_EQ(bystander.waitEnd(3), -1) << "the process with the copy's number here was signalled";
}

// Where no lock can be tested (a file system that refuses them), -U3stop cannot tell whether the
// process the file names still runs: it says so and asks nobody.
TEST(Win32ProcessTest, StopWhereLocksCannotBeTestedCannotTell) {
  TempFolder folder;
  const std::string path = folder / "QZ5.lock";
  std::ofstream(path) << "1\n";
  const std::string told = std::string("cannot tell which process to ask to close: the lock cannot be tested (") +
                           std::strerror(ENOLCK) + ").";
  const std::optional<bool> ok = withLocksRefused([&] {
    const StopReport report = stopRunningCopy({path}, "");
    if (report.message != told) std::fprintf(stderr, "%d %s\n", report.exitCode, report.message.c_str());
    return report.exitCode == STOP_FAILED && report.message == told;
  });
  if (!ok.has_value()) GTEST_SKIP() << "the kernel sets no seccomp filter here";
  EXPECT_TRUE(*ok) << told;
}
