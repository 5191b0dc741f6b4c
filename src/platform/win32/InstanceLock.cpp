#include "platform/win32/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace {
bool writeAll(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
  return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

DWORD readProcessId(int fd) {
  char text[32] = {};
  ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
  if (length <= 0) return 0;
  DWORD pid = 0;
  auto [end, error] = std::from_chars(text, text + length, pid);
  return error == std::errc() && pid > 0 ? pid : 0;
}
}  // namespace

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& path) {
  release();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Result::UNAVAILABLE;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool bHeld = errno == EWOULDBLOCK;
    close(fd);
    return bHeld ? Result::HELD_ELSEWHERE : Result::UNAVAILABLE;
  }
  writeAll(fd, std::to_string(getpid()) + "\n");
  descriptor = fd;
  return Result::ACQUIRED;
}

void InstanceLock::release() {
  if (descriptor < 0) return;
  close(descriptor);  // drops the lock
  descriptor = -1;
}

DWORD InstanceLock::holder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  DWORD pid = 0;
  if (flock(fd, LOCK_SH | LOCK_NB) == 0)
    flock(fd, LOCK_UN);  // free: nobody runs
  else if (errno == EWOULDBLOCK)
    pid = readProcessId(fd);
  close(fd);
  return pid;
}
