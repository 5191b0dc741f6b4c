#include "platform/win32/Win32Process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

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
