#include "platform/lifetime/ThreadSchedule.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// The whole of a small file into the buffer, ended by a NUL; false when nothing could be read.
bool readSmallFile(const char* path, char* buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t length = read(fd, buffer, size - 1);
  close(fd);
  buffer[length > 0 ? length : 0] = '\0';
  return length > 0;
}

bool readTaskFile(pid_t tid, const char* name, char* buffer, size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", int(tid), name);
  return readSmallFile(path, buffer, size);
}

// A decimal number at text; false when none starts there.
bool takeNumber(const char*& text, unsigned long long& value) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + unsigned(*text - '0');
  return true;
}

// A thread id named by a folder entry of /proc/self/task; 0 for "." and "..".
pid_t tidOf(const char* name) {
  unsigned long long value = 0;
  return takeNumber(name, value) && *name == '\0' ? pid_t(value) : 0;
}

// The layout getdents64 fills (glibc declares no type for it before 2.30).
struct DirectoryEntry {
  ino64_t inode;
  off64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// visit(tid) for each thread of the process but the two given; false when they cannot be listed.
template <typename Visit>
bool forEachThreadBut(pid_t skip, pid_t alsoSkip, Visit visit) {
  const int folder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool bListed = true;
  alignas(DirectoryEntry) char buffer[2048];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) {
      bListed = got == 0;
      break;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
      at += entry->length;
      const pid_t tid = tidOf(entry->name);
      if (tid != 0 && tid != skip && tid != alsoSkip) visit(tid);
    }
  }
  close(folder);
  return bListed;
}
}  // namespace

ThreadSchedule ThreadSchedule::parse(const char* schedstat) {
  ThreadSchedule schedule;
  unsigned long long running = 0, waiting = 0;
  const char* at = schedstat;
  if (!takeNumber(at, running) || *at++ != ' ' || !takeNumber(at, waiting) || *at != ' ') return schedule;
  schedule.running = double(running) / 1e9;
  schedule.waiting = double(waiting) / 1e9;
  schedule.bKnown = true;
  return schedule;
}

char ThreadSchedule::parseState(const char* stat) {
  const char* close = std::strrchr(stat, ')');
  return close && close[1] == ' ' && close[2] != '\0' ? close[2] : '\0';
}

ThreadSchedule ThreadSchedule::of(pid_t tid) {
  char text[128];
  return readTaskFile(tid, "schedstat", text, sizeof text) ? parse(text) : ThreadSchedule{};
}

char ThreadSchedule::state(pid_t tid) {
  // The state comes after the name, within the first 64 + 16 bytes.
  char text[128];
  return readTaskFile(tid, "stat", text, sizeof text) ? parseState(text) : '\0';
}

double ThreadSchedule::othersDemand(pid_t skip, pid_t alsoSkip) {
  double sum = 0.0;
  const bool bListed = forEachThreadBut(skip, alsoSkip, [&](pid_t tid) {
    const ThreadSchedule schedule = of(tid);
    sum += schedule.running + schedule.waiting;
  });
  return bListed ? sum : -1.0;
}

int ThreadSchedule::othersRunnable(pid_t skip) {
  int count = 0;
  const bool bListed = forEachThreadBut(skip, skip, [&](pid_t tid) {
    if (state(tid) == 'R') ++count;
  });
  return bListed ? count : -1;
}
