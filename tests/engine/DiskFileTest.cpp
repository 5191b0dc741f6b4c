#include "engine/DiskFile.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileManager.h"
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
  EXPECT_NE(test.logText().find("DiskFile::replaceFile(): WARNING: Could not write 'user.pro' ("),
            std::string::npos);
}

// A disk that fills up during the write (here: a file-size limit, so the write fails with EFBIG
// part-way as it would with ENOSPC): the rename does not happen, the old file stays, nothing is
// left behind, and the file manager notes the name for the player.
// Runs in a child of the death test: the file-size limit stays there.
bool diskFileTestReplaceOnAFullDisk() {
  TestEngine test;
  FileManager files;
  test.engine->fileManager = &files;
  { std::ofstream("user.pro", std::ios::binary) << "kept"; }
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::string big(1 << 16, 'x');
  const bool written = DiskFile::replaceFile("user.pro", big.data(), big.size());
  const bool kept = readWholeFile("user.pro") == "kept" && !std::filesystem::exists("user.pro.tmp");
  const bool noted = files.failedSaves == std::vector<std::string>{"user.pro"};
  test.engine->fileManager = nullptr;
  return !written && kept && noted;
}

TEST(DiskFileTest, ReplaceFileOnAFullDiskKeepsTheOldFile) {
  EXPECT_EXIT(std::_Exit(diskFileTestReplaceOnAFullDisk() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Links planted at a user file's name or at its temporary name, and at the log's name, are
// replaced by the game's own file; whatever they point at is never written.
TEST(DiskFileTest, WritesNeverFollowALink) {
  TestEngine test;
  TempFolder outside;
  const std::string target = outside.path() + "/target";
  { std::ofstream(target, std::ios::binary) << "not yours"; }
  const struct {
    const char* what;
    const char* link;
    bool bReplace;  // through replaceFile, else a plain write (the log)
  } cases[] = {
      {"at the temporary name", "user.cfg.tmp", true},
      {"at the file's name", "user.cfg", true},
      {"at the log's name", "user.log", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("user.cfg");
    std::filesystem::remove_all("user.log");
    std::filesystem::create_symlink(target, c.link);
    const std::string name = c.bReplace ? "user.cfg" : "user.log";
    if (c.bReplace) {
      EXPECT_TRUE(DiskFile::replaceFile(name, "ours", 4));
    } else {
      DiskFile log(name, DiskFile::MODE_WRITE);
      ASSERT_TRUE(log.bOk) << log.failure;
      log.write("ours", 4);
      EXPECT_TRUE(log.close());
    }
    EXPECT_EQ(readWholeFile(target), "not yours");
    EXPECT_EQ(std::filesystem::symlink_status(name).type(), std::filesystem::file_type::regular);
    EXPECT_EQ(readWholeFile(name), "ours");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("user.cfg.tmp")));
  }
}

// The end of a file of any length, in bounded memory: a sparse log past 4 GiB gives its last
// bytes; a short file is read whole; what is not a regular file gives nothing.
TEST(DiskFileTest, ReadTailTakesTheEndOfAnyFile) {
  TestEngine test;
  const uint64_t huge = (uint64_t(4) << 30) + 12345;
  {
    std::ofstream("huge.log", std::ios::binary) << "start";
    std::filesystem::resize_file("huge.log", huge - 4);
    std::ofstream("huge.log", std::ios::binary | std::ios::app) << "END\n";
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(DiskFile::readTail("huge.log", 1 << 20, bytes));
  ASSERT_EQ(bytes.size(), size_t(1) << 20);
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "END\n");
  EXPECT_EQ(bytes.front(), 0);
  std::filesystem::remove("huge.log");

  { std::ofstream("short.log", std::ios::binary) << "whole"; }
  ASSERT_TRUE(DiskFile::readTail("short.log", 1 << 20, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "whole");
  std::filesystem::create_directory("folder.log");
  EXPECT_FALSE(DiskFile::readTail("folder.log", 1 << 20, bytes));
  EXPECT_FALSE(DiskFile::readTail("missing.log", 1 << 20, bytes));
  EXPECT_TRUE(bytes.empty());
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
  // A pipe at the temporary name: removed without blocking, and the write goes to a new file.
  ASSERT_EQ(mkfifo("user.hst.tmp", 0666), 0);
  EXPECT_TRUE(DiskFile::replaceFile("user.hst", "new", 3));
  EXPECT_EQ(readWholeFile("user.hst"), "new");
  EXPECT_FALSE(std::filesystem::exists("user.hst.tmp"));
}
