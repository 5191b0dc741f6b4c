// A user file's replacement when one of its steps fails: the failure reaches the caller and the
// close's report (SaveFailures) with the system's reason, the old file stays whole and no
// temporary is left.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/SaveFailures.h"
#include "support/TestEngine.h"

namespace {
int failWith = 0;  // the error the failing step gives

// Part of the bytes reach the temporary before the disk fills, as on a real full disk.
ssize_t writeSomeThenFail(int fd, const void* bytes, size_t count) {
  static bool bWroteSome = false;
  if (!bWroteSome && count > 1) {
    bWroteSome = true;
    return ::write(fd, bytes, count / 2);
  }
  bWroteSome = false;
  errno = failWith;
  return -1;
}
int syncFails(int) {
  errno = failWith;
  return -1;
}
// The descriptor is closed, yet the close reports what the file system could not keep.
int closeFails(int fd) {
  ::close(fd);
  errno = failWith;
  return -1;
}
int renameFails(const char*, const char*) {
  errno = failWith;
  return -1;
}

struct FailingStep {
  const char* step;
  DiskFile::ReplaceSteps steps;
  int error;
};

const FailingStep kFailingSteps[] = {
    {"write", {writeSomeThenFail, nullptr, nullptr, nullptr}, ENOSPC},
    {"sync", {nullptr, syncFails, nullptr, nullptr}, EIO},
    {"close", {nullptr, nullptr, closeFails, nullptr}, EDQUOT},
    {"rename", {nullptr, nullptr, nullptr, renameFails}, EROFS},
};

// The system's own calls again whatever the test's end.
struct StepsOfTheTest {
  explicit StepsOfTheTest(const DiskFile::ReplaceSteps& steps) {
    SaveFailures::clearForTests();
    DiskFile::setReplaceStepsForTests(steps);
  }
  ~StepsOfTheTest() {
    DiskFile::setReplaceStepsForTests({});
    SaveFailures::clearForTests();
  }
};

std::string describe(const std::vector<SaveFailures::Failure>& failures) {
  std::string text;
  for (const SaveFailures::Failure& failure : failures) text += failure.path + ": " + failure.reason + "; ";
  return text;
}
}  // namespace

TEST(DiskFileFailureTest, EveryFailingStepIsReportedWithItsReasonAndKeepsTheOldFile) {
  for (const FailingStep& row : kFailingSteps) {
    SCOPED_TRACE(row.step);
    TestEngine test;
    { std::ofstream("user.pro", std::ios::binary) << "the old file, whole"; }
    failWith = row.error;
    StepsOfTheTest steps(row.steps);
    const std::string bytes(1 << 14, 'n');
    EXPECT_FALSE(DiskFile::replaceFile("user.pro", bytes.data(), bytes.size()));
    EXPECT_EQ(readWholeFile("user.pro"), "the old file, whole");
    EXPECT_FALSE(std::filesystem::exists("user.pro.tmp"));
    const std::string reason = std::strerror(row.error);
    EXPECT_EQ(describe(SaveFailures::outstanding()), "user.pro: " + reason + "; ");
    EXPECT_NE(test.logText().find("WARNING: Could not write 'user.pro' (" + reason + ")"), std::string::npos)
        << test.logText();

    // The same file written later takes its failure away.
    DiskFile::setReplaceStepsForTests({});
    EXPECT_TRUE(DiskFile::replaceFile("user.pro", bytes.data(), bytes.size()));
    EXPECT_EQ(readWholeFile("user.pro"), bytes);
    EXPECT_EQ(describe(SaveFailures::outstanding()), "");
  }
}

// Each file keeps its newest outcome: two that failed are both told, once each, with the reason
// of their latest failure; the exit status tells of them only once they were told.
TEST(DiskFileFailureTest, TheCloseTellsEachFileWhoseNewestWriteFailedOnce) {
  TestEngine test;
  failWith = ENOSPC;
  StepsOfTheTest steps({nullptr, syncFails, nullptr, nullptr});
  for (const char* name : {"a.pro", "b.hst", "a.pro", "c.cfg"}) DiskFile::replaceFile(name, "x", 1);
  failWith = EIO;
  DiskFile::replaceFile("b.hst", "x", 1);
  DiskFile::setReplaceStepsForTests({});
  ASSERT_TRUE(DiskFile::replaceFile("c.cfg", "x", 1));
  EXPECT_EQ(SaveFailures::exitStatus(0), 0) << "nothing told yet";

  std::FILE* told = std::tmpfile();
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(SaveFailures::tell(told, "qz5"), 2u);
  std::rewind(told);
  std::string text;
  for (int c = std::fgetc(told); c != EOF; c = std::fgetc(told)) text += char(c);
  std::fclose(told);
  EXPECT_EQ(text, "qz5: 'a.pro' could not be saved (" + std::string(std::strerror(ENOSPC)) +
                      "); what was there before is kept.\n"
                      "qz5: 'b.hst' could not be saved (" + std::strerror(EIO) + "); what was there before is kept.\n");
  EXPECT_EQ(SaveFailures::exitStatus(0), 1);
  EXPECT_EQ(SaveFailures::exitStatus(255), 255) << "a fatal end keeps its own status";
}
