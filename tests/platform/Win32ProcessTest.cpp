#include "platform/win32/Win32Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/LockHoldingChild.h"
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
  StopReport report = stopRunningCopy(path, "");
  EXPECT_EQ(report.exitCode, STOP_NONE_RUNNING);
  EXPECT_EQ(report.message, "no running copy found.");

  report = stopRunningCopy("", "  HOME is not set\n  the user database has no entry for user id 9\n");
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
  if (geteuid() == 0) {  // a user who may not signal it: the copy is another user's
    chmod(folder.path().c_str(), 0755);
    const pid_t stranger = fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      const StopReport refused = stopRunningCopy(path, "");
      const bool ok = refused.exitCode == STOP_FAILED &&
                      refused.message == "could not ask " + copy + " to close (Operation not permitted).";
      if (!ok) std::fprintf(stderr, "%d %s\n", refused.exitCode, refused.message.c_str());
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(stranger, &status, 0), stranger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  report = stopRunningCopy(path, "");
  EXPECT_EQ(report.exitCode, STOP_ASKED);
  EXPECT_EQ(report.message, "asked " + copy + " to close.");
  const int status = running.waitEnd(30);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}
