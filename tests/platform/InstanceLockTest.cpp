#include "platform/win32/InstanceLock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
}  // namespace

TEST(InstanceLockTest, OneHolderAtATimeNamedByItsProcessId) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "no file yet";
  InstanceLock first, second;
  ASSERT_EQ(first.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(contents(path), std::to_string(getpid()));
  EXPECT_EQ(InstanceLock::holder(path), DWORD(getpid()));
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "a released lock names nobody, although the file stays";
  EXPECT_EQ(second.acquire(path), InstanceLock::Result::ACQUIRED);
}

// What a crashed copy leaves behind never blocks: only a held lock counts, not the file.
TEST(InstanceLockTest, StaleFileOfAnEndedCopyIsTakenOver) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  std::ofstream(path) << "1\n";
  EXPECT_EQ(InstanceLock::holder(path), 0u) << "process 1 is named but holds nothing";
  InstanceLock lock;
  ASSERT_EQ(lock.acquire(path), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(contents(path), std::to_string(getpid()));
}

// The lock goes with the process that held it, however it ends.
TEST(InstanceLockTest, LockEndsWithItsProcess) {
  LockFolder folder;
  const std::string path = folder.file("QZ5.lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    char byte = lock.acquire(path) == InstanceLock::Result::ACQUIRED ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  EXPECT_EQ(InstanceLock::holder(path), DWORD(child));
  InstanceLock mine;
  EXPECT_EQ(mine.acquire(path), InstanceLock::Result::HELD_ELSEWHERE);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(InstanceLock::holder(path), 0u);
  EXPECT_EQ(mine.acquire(path), InstanceLock::Result::ACQUIRED);
  close(ready[0]);
  close(ready[1]);
}

TEST(InstanceLockTest, UnusableOrHostileLockFileIsReportedNotFollowed) {
  LockFolder folder;
  InstanceLock lock;
  EXPECT_EQ(lock.acquire(folder.file("missing-folder/QZ5.lock")), InstanceLock::Result::UNAVAILABLE);
  const std::string target = folder.file("victim");
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, folder.root / "QZ5.lock");
  EXPECT_EQ(lock.acquire(folder.file("QZ5.lock")), InstanceLock::Result::UNAVAILABLE);
  EXPECT_EQ(contents(target), "keep me");
  std::ofstream(folder.file("garbage.lock")) << "not a number";
  InstanceLock holderOfGarbage;
  ASSERT_EQ(holderOfGarbage.acquire(folder.file("garbage.lock")), InstanceLock::Result::ACQUIRED);
  EXPECT_EQ(InstanceLock::holder(folder.file("garbage.lock")), DWORD(getpid()));
}
