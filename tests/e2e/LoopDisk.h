#pragma once
// A small ext4 file system in an image of the test's, loop-mounted over a folder in a mount
// namespace of its own (held by a child process until the test ends); copies of the game join its
// mounts. The test may freeze it (writes wait) or, mounted with errors=remount-ro, make it fail
// as a failing disk does: ext4 then takes no write (EROFS), while the mount and the folder's
// rights still say that it may be written. Needs root and loop devices.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/PrivateMounts.h"
#include "support/DieWithTheTest.h"

class LoopDisk {
public:
  // "" when this machine can make one, else why not.
  static std::string problem() {
    if (geteuid() != 0) return "mounting a loop device needs root";
    if (!std::filesystem::exists("/dev/loop-control")) return "this machine has no loop devices (/dev/loop-control)";
    if (!std::filesystem::exists("/sys/fs/ext4")) return "this kernel has no ext4 (/sys/fs/ext4)";
    for (const char* tool : {"mkfs.ext4", "mount"})
      if (std::system(("PATH=" + std::string(kPath) + " command -v " + tool + " >/dev/null").c_str()) != 0)
        return std::string(tool) + " is not installed";
    return PrivateMounts::problem();
  }

  // The image beside the folder, mounted with the options given (besides "loop"); false when it
  // could not be made or mounted.
  bool mount(const std::filesystem::path& folder, const std::string& options = "") {
    const std::filesystem::path image = folder.parent_path() / (folder.filename().string() + ".ext4");
    const std::string make = "PATH=" + std::string(kPath) + " mkfs.ext4 -q -F " + image.string() + " 16M >/dev/null";
    int ready[2];
    if (std::system(make.c_str()) != 0 || pipe(ready) != 0) return false;
    const pid_t parent = getpid();
    holder = fork();
    if (holder == 0) {
      close(ready[0]);
      const std::string command = "PATH=" + std::string(kPath) + " mount -o loop" +
                                  (options.empty() ? "" : "," + options) + " " + image.string() + " " + folder.string();
      const char done = dieWithTheTest(parent) && PrivateMounts::enter() && std::system(command.c_str()) == 0;
      if (write(ready[1], &done, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char done = 0;
    pollfd told{ready[0], POLLIN, 0};  // a mount that hangs counts as none
    const bool bMounted = holder > 0 && poll(&told, 1, 120'000) == 1 && read(ready[0], &done, 1) == 1 && done;
    close(ready[0]);
    mountPoint = folder.string();
    inside = seen(mountPoint);
    return bMounted;
  }

  ~LoopDisk() {
    freeze(false);
    if (holder <= 0) return;
    kill(holder, SIGKILL);  // the last process in the namespace: the mount and its loop device go
    waitpid(holder, nullptr, 0);
  }
  LoopDisk() = default;
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  // For GameFolder::start's beforeExec: the new process takes the disk's mounts.
  bool join() const { return PrivateMounts::join(holder); }
  // A path under the mounted folder as the test sees it.
  std::string seen(const std::string& path) const { return "/proc/" + std::to_string(holder) + "/root" + path; }
  // The folder as the test sees it (the mount is not in the test's own namespace).
  std::string inside;

  // Writes to the file system wait (FIFREEZE) or go on (FITHAW); false when that failed.
  bool freeze(bool bFrozen) {
    if (bFrozen == bFrozenNow) return true;
    const int fd = open(inside.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The ioctl by its number: <sys/ioctl.h> clashes with WinSock.h.
    const bool bDone = fd >= 0 && syscall(SYS_ioctl, fd, bFrozen ? FIFREEZE : FITHAW, 0) == 0;
    if (fd >= 0) close(fd);
    if (bDone) bFrozenNow = bFrozen;
    return bDone;
  }

  // An error as a failing disk gives ext4 (mounted with errors=remount-ro): from here on it takes
  // no write. False when it could not be made to fail.
  bool fail() const {
    const std::string device = loopDevice();
    if (device.empty()) return false;
    std::ofstream trigger("/sys/fs/ext4/" + device + "/trigger_fs_error");
    return static_cast<bool>(trigger << "1" << std::flush);
  }

private:
  static constexpr const char* kPath = "/usr/sbin:/sbin:/usr/bin:/bin";

  // "loopN" of the mount, as its holder's mount table names it; "" when it is not there.
  std::string loopDevice() const {
    std::ifstream mounts("/proc/" + std::to_string(holder) + "/mounts");
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string source, target;
      if (fields >> source >> target && target == mountPoint && source.rfind("/dev/", 0) == 0) return source.substr(5);
    }
    return "";
  }

  pid_t holder = -1;
  std::string mountPoint;
  bool bFrozenNow = false;
};
