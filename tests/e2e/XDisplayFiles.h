#pragma once
// The files an X server keeps for its display N: the lock /tmp/.XN-lock, which names the
// server's pid, and the socket /tmp/.X11-unix/XN (on Linux also an abstract socket of that name,
// which goes with the process). A server that was killed (SIGKILL, as the processes a test
// started die with it) leaves both files behind; they hold the display for nobody.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

class XDisplayFiles {
public:
  static std::string lockPath(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }
  static std::string socketPath(int display) { return "/tmp/.X11-unix/X" + std::to_string(display); }

  // Whether a new server may take the display. A lock that names a process that is gone and a
  // socket that nobody listens on are leftovers: they are removed, and the display counts as free.
  // A lock that names a running process or cannot be read (one being written), and a socket
  // that something listens on (by its file or its abstract name), keep it taken.
  static bool clear(int display) { return clearLock(display) && clearSocket(display); }

  // The pid an X server wrote into its display lock, or 0.
  static pid_t lockHolder(const std::string& lock) {
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    const pid_t pid = readPid(fd);
    close(fd);
    return pid;
  }

  // The process runs (possibly as another user).
  static bool isRunning(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

  // Something in this network namespace listens on the socket of that path or on the abstract
  // name of that path: /proc/net/unix lists each listening socket with the flag __SO_ACCEPTCON
  // (0x10000) and its name ("@" before an abstract one). True when the table cannot be read.
  static bool isListening(const std::string& path) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    if (!std::getline(table, line)) return true;  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, references, protocol, type, state, inode, name;
      unsigned long flags = 0;
      fields >> slot >> references >> protocol >> std::hex >> flags >> type >> state >> inode >> name;
      if ((flags & 0x10000) != 0 && (name == path || name == "@" + path)) return true;
    }
    return false;
  }

private:
  // No lock, or one whose process is gone (then removed): only the file that was read is removed,
  // never a lock that a starting server put in its place meanwhile.
  static bool clearLock(int display) {
    const std::string lock = lockPath(display);
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT;
    struct stat opened {};
    const pid_t holder = fstat(fd, &opened) == 0 ? readPid(fd) : 0;
    close(fd);
    if (holder <= 0 || isRunning(holder)) return false;
    struct stat now {};
    if (lstat(lock.c_str(), &now) != 0) return errno == ENOENT;
    if (now.st_ino != opened.st_ino || now.st_dev != opened.st_dev) return false;
    return unlink(lock.c_str()) == 0 || errno == ENOENT;
  }

  // Nothing listens on the socket's name, and its file, if any, is removed.
  static bool clearSocket(int display) {
    const std::string path = socketPath(display);
    return !isListening(path) && (unlink(path.c_str()) == 0 || errno == ENOENT);
  }

  // The decimal pid at the start of the file ("%10d\n" as X servers write it), or 0.
  static pid_t readPid(int fd) {
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    if (n <= 0) return 0;
    long pid = 0;
    return std::sscanf(text, "%ld", &pid) == 1 && pid > 0 ? static_cast<pid_t>(pid) : 0;
  }
};
