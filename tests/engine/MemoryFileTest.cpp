/*
 * Checks how a file is loaded whole into memory by constructing an object with its name. Without a
 * file manager the disk is read directly, and a missing file or a folder gives an empty object.
 * With one set on the engine, the manager decides where to look, and a missing file throws
 * FatalError.
 */
#include "engine/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/FileManager.h"
#include "support/TestEngine.h"

TEST(MemoryFileTest, EmptyNameIsEmptyAndTouchesNothing) {
  MemoryFile file("");
  EXPECT_EQ(file.pData, nullptr);
  EXPECT_EQ(file.size, 0u);
}

TEST(MemoryFileTest, ReadsAWholeFileFromDiskWithoutFileManager) {
  TestEngine test;
  std::string bytes(70000, '\0');
  // Steps of 7 run through every byte value, NUL, CR and LF included, so text conversion would
  // show; the size also exceeds 16 bits.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  { std::ofstream("blob.bin", std::ios::binary) << bytes; }
  MemoryFile file(".\\blob.bin");
  ASSERT_EQ(file.size, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.pData), file.size), bytes);
  EXPECT_EQ(file.missingBytes, 0u);
}

TEST(MemoryFileTest, MissingOrEmptyFileWithoutFileManagerIsEmpty) {
  TestEngine test;
  MemoryFile missing("nothing.bin");
  EXPECT_EQ(missing.pData, nullptr);
  EXPECT_EQ(missing.size, 0u);
  { std::ofstream("zero.bin", std::ios::binary); }
  MemoryFile empty("zero.bin");
  EXPECT_EQ(empty.size, 0u);
}

TEST(MemoryFileTest, AFolderIsNotAFile) {
  TestEngine test;
  // On Linux a folder can be opened like a file, so a successful open alone proves nothing.
  std::filesystem::create_directory("folder.bin");
  MemoryFile file("folder.bin");
  EXPECT_EQ(file.pData, nullptr);
  EXPECT_EQ(file.size, 0u);
}

TEST(MemoryFileTest, ReadsThroughTheFileManager) {
  TestEngine test;
  { std::ofstream("on-disk.txt", std::ios::binary) << "disk bytes"; }
  FileManager* files = new FileManager();
  test.engine->fileManager = files;
  files->bForceDisk = true;
  {
    MemoryFile file("on-disk.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.pData), file.size), "disk bytes");
  }
  // Through the file manager a missing file is fatal: callers test with exists first.
  EXPECT_THROW(MemoryFile("absent.txt"), FatalError);
  files->bForceDisk = false;  // the archive (none loaded) does not hold it
  EXPECT_THROW(MemoryFile("on-disk.txt"), FatalError);
  // Detached first, so the engine is not left pointing at a deleted object.
  test.engine->fileManager = nullptr;
  delete files;
}
