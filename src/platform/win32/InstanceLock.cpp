#include "platform/win32/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {
// The text as the file's whole content: 0, else the error. A text cut short is taken away again,
// as part of an id would name another process.
int writeAll(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return errno;
  const ssize_t written = write(fd, text.data(), text.size());
  if (written == ssize_t(text.size())) return 0;
  const int error = written < 0 ? errno : ENOSPC;
  if (written > 0) static_cast<void>(ftruncate(fd, 0) == 0);  // nothing more to do should it fail
  return error;
}

DWORD readProcessId(int fd) {
  char text[32] = {};
  ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
  if (length <= 0) return 0;
  DWORD pid = 0;
  auto [end, error] = std::from_chars(text, text + length, pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}

// What a path that is not a regular file is, in the user's words.
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISLNK(mode)) return "is a symbolic link";
  return "is not a regular file";
}

// Opens the lock file with the flags given, without following a link, blocking on a FIFO or
// opening a device; -1 with the reason in problem otherwise (left empty when the file or its
// folder is missing).
int openLockFile(const std::string& path, int flags, std::string& problem) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    problem = kindOf(info.st_mode);
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (errno == ELOOP || errno == EISDIR) problem = kindOf(errno == ELOOP ? S_IFLNK : S_IFDIR);
    else if (errno != ENOENT) problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {  // replaced between the two looks
    problem = kindOf(info.st_mode);
    close(fd);
    return -1;
  }
  return fd;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The process that holds the exclusive flock on the file or folder, as /proc/locks lists it
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", device numbers in hex); 0 when none does.
DWORD flockHolder(const struct stat& info) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    char kind[16] = {}, access[16] = {};
    unsigned long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %lu %x:%x:%llu", kind, access, &pid, &major, &minor, &inode) ==
            6 &&
        !std::strcmp(kind, "FLOCK") && !std::strcmp(access, "WRITE") && inode == info.st_ino &&
        makedev(major, minor) == info.st_dev)
      return DWORD(pid);
  }
  return 0;
}

DWORD folderLockHolder(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 ? flockHolder(info) : 0;
}
}  // namespace

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& path) {
  release();
  lockFileProblem.clear();
  std::string problem;
  const int fd = openLockFile(path, O_RDWR | O_CREAT, problem);
  if (fd >= 0) {
    const Result result = lock(fd);
    const int error = result == Result::ACQUIRED ? writeAll(fd, std::to_string(getpid()) + "\n") : 0;
    if (error != 0)
      lockFileProblem = "The lock file '" + path + "' could not be written (" + std::strerror(error) +
                        "); a second copy is still refused, and -U3stop finds this one by its lock.";
    return result;
  }
  if (problem.empty()) return Result::UNAVAILABLE;  // no data folder
  const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const Result result = folder < 0 ? Result::UNAVAILABLE : lock(folder);
  lockFileProblem = "The lock file '" + path + "' " + problem +
                    (result == Result::UNAVAILABLE
                         ? "; its folder cannot be locked either, so a second copy of the game is not refused."
                         : "; the game locks its folder instead. Remove it to mend this.");
  return result;
}

InstanceLock::Result InstanceLock::lock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool bHeld = errno == EWOULDBLOCK;
    close(fd);
    return bHeld ? Result::HELD_ELSEWHERE : Result::UNAVAILABLE;
  }
  descriptor = fd;
  return Result::ACQUIRED;
}

void InstanceLock::release() {
  if (descriptor < 0) return;
  close(descriptor);  // drops the lock
  descriptor = -1;
}

DWORD InstanceLock::holder(const std::string& path) {
  std::string problem;
  const int fd = openLockFile(path, O_RDONLY, problem);
  if (fd < 0) return problem.empty() ? 0 : folderLockHolder(folderOf(path));
  DWORD pid = 0;
  struct stat info {};
  if (flock(fd, LOCK_SH | LOCK_NB) == 0)
    flock(fd, LOCK_UN);  // free: nobody runs
  else if (errno == EWOULDBLOCK) {
    pid = readProcessId(fd);
    // The holder could not write its id (a full disk): the lock itself names it.
    if (pid == 0 && fstat(fd, &info) == 0) pid = flockHolder(info);
  }
  close(fd);
  return pid;
}
