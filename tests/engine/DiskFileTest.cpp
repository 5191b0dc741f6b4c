#include "engine/DiskFile.h"

#include <gtest/gtest.h>

#include <filesystem>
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
