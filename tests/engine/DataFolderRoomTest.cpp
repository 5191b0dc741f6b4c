// Whether a data folder can keep a session's files: told for a folder on a full disk, one with less
// room than the files take, and one on a file system mounted read-only (a small tmpfs in a mount
// namespace of the test's own); not for one with little room that the files fit in.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/PrivateMounts.h"
#include "engine/DataFolder.h"

namespace {
const std::vector<std::string> kCloseFiles = {"QZ5.pro", "QZ5.hst", "QZ5.cfg"};

// In the death test's child: false, with what was told, when a note is not the one expected.
bool noteIs(const std::string& folder, const std::string& expected) {
  const std::string note = DataFolder::cannotSaveNote(folder, kCloseFiles);
  if (note == expected) return true;
  std::fprintf(stderr, "expected \"%s\", told \"%s\"\n", expected.c_str(), note.c_str());
  return false;
}

// A file of `size` bytes at path, or (size 0) one that takes all the room left; false when it
// could not be made as asked.
bool writeFile(const std::string& path, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  static const char block[4096] = {};
  bool bWritten = fd >= 0;
  for (size_t left = size; bWritten && left > 0;) {
    const ssize_t step = write(fd, block, std::min(sizeof block, left));
    bWritten = step > 0;
    if (bWritten) left -= size_t(step);
  }
  while (size == 0 && fd >= 0 && write(fd, block, sizeof block) > 0) {
  }
  return fd >= 0 && close(fd) == 0 && bWritten;
}

// The disk full but for `room` bytes: all taken by a filler, then that much of it given back.
bool leaveRoom(const std::string& folder, off_t room) {
  const std::string filler = folder + "filler";
  struct stat filled {};
  return writeFile(filler, 0) && stat(filler.c_str(), &filled) == 0 &&
         truncate(filler.c_str(), std::max<off_t>(filled.st_size - room, 0)) == 0;
}

// Each step on a 1 MiB tmpfs at folder, in a mount namespace of the child's own.
bool roomIsTold(const std::string& folder) {
  const std::string told = "This session cannot be saved: the data folder '" + folder + "' ";
  const std::string noRoom = told + "has no room left for this session's files (" + std::strerror(ENOSPC) + ").";
  if (!PrivateMounts::enter() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
  if (!noteIs(folder, "")) return false;
  // Files of a few KiB, as the game's are, and 100 KiB left: they fit.
  for (const std::string& name : kCloseFiles)
    if (!writeFile(folder + name, 3000)) return false;
  if (!leaveRoom(folder, 100 * 1024) || !noteIs(folder, "")) return false;
  // And with room for the largest of them written again beside the old (the close writes and
  // renames one at a time), though not for all three at once.
  if (std::remove((folder + "filler").c_str()) != 0 || !leaveRoom(folder, 12 * 1024) || !noteIs(folder, ""))
    return false;
  // Files of 200 KiB with 100 KiB left: a close could not write them again.
  if (std::remove((folder + "filler").c_str()) != 0 || !writeFile(folder + "QZ5.pro", 200 * 1024) ||
      !leaveRoom(folder, 100 * 1024) || !noteIs(folder, noRoom))
    return false;
  if (!leaveRoom(folder, 0) || !noteIs(folder, noRoom)) return false;
  return std::remove((folder + "filler").c_str()) == 0 && noteIs(folder, "") &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0 &&
         noteIs(folder, told + "cannot be written (" + std::strerror(EROFS) + ").");
}
}  // namespace

// Found by trying: the files a close saves fit, or not (a full disk, less room than they take),
// and a folder on a file system mounted read-only takes no file. Nothing is left behind.
TEST(DataFolderRoomTest, AFolderThatCannotTakeTheSessionsFilesIsToldAsASessionThatCannotBeSaved) {
  ASSERT_EQ(PrivateMounts::problem(), "");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz5_room_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(std::_Exit(roomIsTold(folder.string() + "/") ? 0 : 1), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}

// The room a close takes: each file as it is, a missing one as a new one may be, each rounded up
// to blocks with one more; written one at a time, the largest rewrite with the new files before it.
TEST(DataFolderRoomTest, RoomToSaveCountsEachFileInWholeBlocks) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz5_room_count_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = folder.string() + "/";
  struct statvfs disk {};
  ASSERT_EQ(statvfs(path.c_str(), &disk), 0);
  const unsigned long long block = disk.f_frsize;
  ASSERT_TRUE(writeFile(path + "QZ5.pro", size_t(block) + 1));
  ASSERT_TRUE(writeFile(path + "QZ5.hst", 1));
  EXPECT_EQ(DataFolder::roomToSave(path, {"QZ5.pro"}), 3 * block);
  EXPECT_EQ(DataFolder::roomToSave(path, {"QZ5.hst"}), 2 * block);
  const unsigned long long fresh = (DataFolder::kNewFileRoom + block - 1) / block * block + block;
  EXPECT_EQ(DataFolder::roomToSave(path, kCloseFiles), std::max(3 * block, fresh));
  EXPECT_EQ(DataFolder::roomToSave(path, {"QZ5.cfg", "QZ5.pro"}), fresh + 3 * block);
  EXPECT_EQ(DataFolder::roomToSave(path, {"QZ5.pro", "QZ5.cfg", "QZ5.dat", "QZ5.hst"}), 2 * fresh + 2 * block);
  std::filesystem::remove_all(folder);
}
