#include "engine/DiskFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestEngine.h"

TEST(DiskFileTest, WriteThenReadBack) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  {
    DiskFile out("text.txt", DiskFile::MODE_WRITE);
    ASSERT_TRUE(out.bOk);
    EXPECT_EQ(out.size, 0);
    out.writeLine("first");
    out.write("\x00\x01", 2);
    out.writeLine("");
    EXPECT_TRUE(out.writesSucceeded());
  }
  EXPECT_EQ(readWholeFile("text.txt"), std::string("first\r\n\x00\x01\r\n", 11));

  DiskFile in("text.txt", DiskFile::MODE_READ);
  ASSERT_TRUE(in.bOk);
  EXPECT_EQ(in.size, 11);
  char buffer[32] = {};
  EXPECT_EQ(in.read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "first");
  // Past the end: what exists, then nothing.
  EXPECT_EQ(in.read(buffer, 32), 6);
  EXPECT_EQ(in.read(buffer, 32), 0);
  EXPECT_EQ(in.read(buffer, 0), 0);
  EXPECT_EQ(in.read(buffer, -4), 0);
  ASSERT_TRUE(in.seek(2));
  EXPECT_EQ(in.read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "rst");
}

TEST(DiskFileTest, WritingTruncates) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  { std::ofstream("old.txt") << "a much longer old content"; }
  { DiskFile("old.txt", DiskFile::MODE_WRITE).writeLine("new"); }
  EXPECT_EQ(readWholeFile("old.txt"), "new\r\n");
}

TEST(DiskFileTest, BackslashNamesReachTheSameFile) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  std::filesystem::create_directories("gfx/ui");
  { DiskFile("gfx\\ui\\a.ini", DiskFile::MODE_WRITE).writeLine("x=1"); }
  EXPECT_EQ(readWholeFile("gfx/ui/a.ini"), "x=1\r\n");
  EXPECT_EQ(DiskFile("gfx\\ui/a.ini", DiskFile::MODE_READ).size, 5);
}

TEST(DiskFileTest, UnopenedFileReadsAndWritesNothing) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  DiskFile missing("missing.bin", DiskFile::MODE_READ);
  EXPECT_FALSE(missing.bOk);
  char buffer[4];
  EXPECT_EQ(missing.read(buffer, 4), -1);
  EXPECT_FALSE(missing.seek(0));

  DiskFile nowhere("no/folder/out.txt", DiskFile::MODE_WRITE);
  EXPECT_FALSE(nowhere.bOk);
  nowhere.writeLine("dropped");
  nowhere.flush();
  EXPECT_FALSE(nowhere.writesSucceeded());
  EXPECT_FALSE(nowhere.close());

  DiskFile neither("x.txt", 0);
  EXPECT_FALSE(neither.bOk);
  EXPECT_FALSE(std::filesystem::exists("x.txt"));
}

TEST(DiskFileTest, ReplaceFile) {
  TestEngine test;
  ASSERT_TRUE(DiskFile::replaceFile("user.pro", "one", 3));
  EXPECT_EQ(readWholeFile("user.pro"), "one");
  ASSERT_TRUE(DiskFile::replaceFile("user.pro", "second", 6));
  EXPECT_EQ(readWholeFile("user.pro"), "second");
  EXPECT_FALSE(std::filesystem::exists("user.pro.tmp"));

  // A write that cannot happen leaves the old file and says so.
  std::filesystem::create_directory("user.pro.tmp");
  EXPECT_FALSE(DiskFile::replaceFile("user.pro", "third", 5));
  EXPECT_EQ(readWholeFile("user.pro"), "second");
  EXPECT_NE(test.logText().find("DiskFile::replaceFile(): WARNING: Could not write 'user.pro'."),
            std::string::npos);
}

TEST(DiskFileTest, ReplaceFileReportsAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Writing to /dev/full fails at the flush; the rename must not happen.
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  std::filesystem::create_symlink("/dev/full", "full.tmp");
  { std::ofstream("full", std::ios::binary) << "kept"; }
  EXPECT_FALSE(DiskFile::replaceFile("full", "lost", 4));
  EXPECT_EQ(readWholeFile("full"), "kept");
}

// A pipe, a folder or a device is refused before it is opened, so reading never blocks (a
// blocking open of a pipe without a writer would hang this test) and writing to a pipe without a
// reader fails at once.
TEST(DiskFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  std::filesystem::create_directory("folder");
  { std::ofstream("plain", std::ios::binary) << "12345"; }
  struct Case {
    const char* name;
    DiskFile::Kind kind;
    bool bOpens;
  } cases[] = {{"pipe", DiskFile::NOT_REGULAR, false},     {"folder", DiskFile::NOT_REGULAR, false},
               {"/dev/null", DiskFile::NOT_REGULAR, false}, {"plain", DiskFile::REGULAR, true},
               {"missing", DiskFile::MISSING, false},        {"plain/below", DiskFile::MISSING, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t length = -1;
    EXPECT_EQ(DiskFile::kindOf(c.name, &length), c.kind);
    if (c.kind == DiskFile::REGULAR) {
      EXPECT_EQ(length, 5);
    }
    DiskFile file(c.name, DiskFile::MODE_READ);
    EXPECT_EQ(file.bOk, c.bOpens);
    if (c.kind == DiskFile::NOT_REGULAR) {
      EXPECT_EQ(file.failure, "not a regular file");
    }
  }
  DiskFile writer("pipe", DiskFile::MODE_WRITE);
  EXPECT_FALSE(writer.bOk);
  EXPECT_FALSE(writer.failure.empty());
}

TEST(DiskFileTest, SetAsideRenamesWithoutReplacingAnEarlierCopy) {
  TempFolder temp;
  ScopedCurrentDirectory here(temp.path());
  const struct {
    const char* make;  // what stands at "user.pro" before each call
    const char* keptAs;
  } steps[] = {{"one", "user.pro.bad"}, {"two", "user.pro.2.bad"}, {"", "user.pro.3.bad"}, {"four", "user.pro.4.bad"}};
  for (const auto& step : steps) {
    if (*step.make)
      std::ofstream("user.pro", std::ios::binary) << step.make;
    else
      ASSERT_EQ(mkfifo("user.pro", 0666), 0);
    std::string keptAs;
    ASSERT_TRUE(DiskFile::setAside("user.pro", keptAs)) << step.keptAs;
    EXPECT_EQ(keptAs, step.keptAs);
    EXPECT_FALSE(std::filesystem::exists("user.pro"));
  }
  EXPECT_EQ(readWholeFile("user.pro.bad"), "one");
  EXPECT_EQ(readWholeFile("user.pro.2.bad"), "two");
  EXPECT_EQ(std::filesystem::status("user.pro.3.bad").type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(readWholeFile("user.pro.4.bad"), "four");

  std::string keptAs = "untouched";
  EXPECT_FALSE(DiskFile::setAside("missing", keptAs));
  EXPECT_EQ(keptAs, "untouched");
}

// What a reader finds after replaceFile, whenever the writer stops, is the old file or the new
// one: the new bytes go to a synced temporary file first, and a write that fails leaves no
// temporary file behind.
TEST(DiskFileTest, ReplaceFileKeepsTheOldFileUntilTheNewOneIsWhole) {
  TestEngine test;
  const std::string big(1 << 20, 'n');
  ASSERT_TRUE(DiskFile::replaceFile("user.hst", "old", 3));
  ASSERT_TRUE(DiskFile::replaceFile("user.hst", big.data(), big.size()));
  EXPECT_EQ(readWholeFile("user.hst"), big);
  // A folder in the way of the temporary file: the write fails, the old file stays.
  std::filesystem::create_directory("user.hst.tmp");
  EXPECT_FALSE(DiskFile::replaceFile("user.hst", "lost", 4));
  EXPECT_EQ(readWholeFile("user.hst"), big);
  std::filesystem::remove("user.hst.tmp");
  // A pipe in the way: refused without blocking, and removed like any failed temporary file.
  ASSERT_EQ(mkfifo("user.hst.tmp", 0666), 0);
  EXPECT_FALSE(DiskFile::replaceFile("user.hst", "lost", 4));
  EXPECT_EQ(readWholeFile("user.hst"), big);
  EXPECT_FALSE(std::filesystem::exists("user.hst.tmp"));
}
