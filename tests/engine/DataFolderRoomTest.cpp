// Whether a data folder can keep a session's files: told for a folder on a full disk and for one
// on a file system mounted read-only (a small tmpfs in a mount namespace of the test's own).
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/PrivateMounts.h"
#include "engine/DataFolder.h"

namespace {
// In the death test's child: false, with what was told, when a note is not the one expected.
bool noteIs(const std::string& folder, const std::string& expected) {
  const std::string note = DataFolder::cannotSaveNote(folder);
  if (note == expected) return true;
  std::fprintf(stderr, "expected \"%s\", told \"%s\"\n", expected.c_str(), note.c_str());
  return false;
}

bool fillTheDisk(const std::string& path) {
  const int filler = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  static const char block[4096] = {};
  while (filler >= 0 && write(filler, block, sizeof block) > 0) {
  }
  return filler >= 0 && close(filler) == 0;
}

bool roomIsTold(const std::string& folder) {
  const std::string told = "This session cannot be saved: the data folder '" + folder + "' ";
  if (!PrivateMounts::enter() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
  if (!noteIs(folder, "")) return false;
  if (!fillTheDisk(folder + "filler") ||
      !noteIs(folder, told + "has no room left (" + std::strerror(ENOSPC) + ")."))
    return false;
  return std::remove((folder + "filler").c_str()) == 0 && noteIs(folder, "") &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0 &&
         noteIs(folder, told + "is on a file system mounted read-only (" + std::strerror(EROFS) + ").");
}
}  // namespace

TEST(DataFolderRoomTest, AFullOrReadOnlyFolderIsToldAsASessionThatCannotBeSaved) {
  ASSERT_EQ(PrivateMounts::problem(), "");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz5_room_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  EXPECT_EXIT(std::_Exit(roomIsTold(folder.string() + "/") ? 0 : 1), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}
