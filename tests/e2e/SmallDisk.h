#pragma once
// A small tmpfs mounted over a folder in a mount namespace of its own, held by a child process
// until the test ends: copies of the game join it (join), and the test sees its files, also after
// a copy ended, through the holder's root (seen). Filled, or made read-only, while a copy runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/PrivateMounts.h"
#include "support/DieWithTheTest.h"

class SmallDisk {
public:
  // size: tmpfs's "size=" option ("1m"). ready() tells whether the mount is there.
  SmallDisk(const std::string& folder, const std::string& size) : mountPoint(folder) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t parent = getpid();
    holder = fork();
    if (holder == 0) {
      close(ready[0]);
      const bool mounted = dieWithTheTest(parent) && PrivateMounts::enter() &&
                           mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
      if (!mounted || write(ready[1], "!", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    bReady = holder > 0 && read(ready[0], &answer, 1) == 1;
    close(ready[0]);
  }
  ~SmallDisk() {
    if (holder <= 0) return;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ready() const { return bReady; }
  // For GameFolder::start's beforeExec: the new process takes the disk's mounts.
  bool join() const { return PrivateMounts::join(holder); }
  // A path under the mounted folder as the test sees it.
  std::string seen(const std::string& path) const { return "/proc/" + std::to_string(holder) + "/root" + path; }

  // Takes every byte left: blocks, then single bytes, until the disk refuses.
  bool fill() const {
    const int filler = open(seen(mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    static const char block[4096] = {};
    while (filler >= 0 && write(filler, block, sizeof block) > 0) {
    }
    while (filler >= 0 && write(filler, block, 1) > 0) {
    }
    return filler >= 0 && close(filler) == 0;
  }

  // The folder, from here on, read-only for every process (a read-only bind mount over it; files
  // already open for writing stay so).
  bool makeReadOnly() const {
    const pid_t child = fork();
    if (child == 0) {
      const char* at = mountPoint.c_str();
      _exit(join() && mount(at, at, nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, at, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
                ? 0
                : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  std::string mountPoint;
  pid_t holder = -1;
  bool bReady = false;
};
