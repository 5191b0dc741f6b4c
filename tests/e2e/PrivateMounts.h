#pragma once
// Mounts that only a test's own processes see: a process enters a mount namespace of its own
// (inside a user namespace of its own where the user may not make one), and later processes join
// it. Meant for the child of a fork, before it becomes the program under test.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/DieWithTheTest.h"

class PrivateMounts {
public:
  // A mount namespace of this process's own whose mounts are not passed back.
  static bool enter() {
    if (unshare(CLONE_NEWNS) != 0) {
      const uid_t uid = geteuid();
      const gid_t gid = getegid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
      // The same ids inside as outside, so that the program under test is the same user.
      if (!writeFile("/proc/self/setgroups", "deny") ||
          !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
          !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return false;
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }

  // The namespaces of process pid (its user namespace first, when it has one of its own).
  static bool join(pid_t pid) {
    const std::string ns = "/proc/" + std::to_string(pid) + "/ns/";
    if (!sameNamespace(ns + "user", "/proc/self/ns/user") && !joinOne(ns + "user", CLONE_NEWUSER)) return false;
    return joinOne(ns + "mnt", CLONE_NEWNS);
  }

  // "" when a child can enter its own namespace and mount a tmpfs there, else why not.
  static std::string problem() {
    const std::filesystem::path target = std::filesystem::temp_directory_path() / ("qz5_mounts_" + std::to_string(getpid()));
    std::filesystem::create_directories(target);
    int reason[2];
    if (pipe(reason) != 0) return "no pipe";
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      int error = 0;
      if (!dieWithTheTest(parent))
        error = ESRCH;
      else if (!enter())
        error = errno;
      else if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k") != 0)
        error = errno;
      if (write(reason[1], &error, sizeof error) != sizeof error) _exit(2);
      _exit(0);
    }
    int error = -1;
    if (child < 0 || read(reason[0], &error, sizeof error) != sizeof error) error = -1;
    if (child > 0) waitpid(child, nullptr, 0);
    close(reason[0]);
    close(reason[1]);
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    if (error == 0) return "";
    return std::string("this machine lets no test mount a file system of its own (") +
           (error > 0 ? std::strerror(error) : "the probe did not answer") + ")";
  }

private:
  static bool writeFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
  }
  static bool sameNamespace(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_ino == second.st_ino &&
           first.st_dev == second.st_dev;
  }
  static bool joinOne(const std::string& path, int type) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = setns(fd, type) == 0;
    close(fd);
    return ok;
  }
};
