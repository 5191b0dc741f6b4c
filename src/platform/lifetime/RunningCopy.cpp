#include "platform/lifetime/RunningCopy.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/win32/Win32Process.h"

namespace {
// The state letter of /proc/PID/stat ('Z' for a zombie); 0 when there is no such process.
char processState(DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : 0;
}
}  // namespace

RunningCopy::RunningCopy(DWORD processId) : pid(processId) {
#ifdef SYS_pidfd_open
  process = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
  // The verdict file is looked for once the process is held: were it to end meanwhile, its number
  // could name another process.
  if (process >= 0 || lives()) verdictFile = CloseVerdict::openOf(pid);
  if (!lives() && verdictFile >= 0) {
    close(verdictFile);
    verdictFile = -1;
  }
}

RunningCopy::~RunningCopy() {
  if (verdictFile >= 0) close(verdictFile);
  if (process >= 0) close(process);
}

bool RunningCopy::askToClose() const {
#ifdef SYS_pidfd_send_signal
  if (process >= 0) return syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0) == 0;
#endif
  return requestProcessClose(pid) != FALSE;
}

bool RunningCopy::lives() const {
  if (process >= 0) {
    pollfd ended{process, POLLIN, 0};
    return poll(&ended, 1, 0) == 0;
  }
  const char state = processState(pid);
  return state != 0 && state != 'Z' && state != 'X';
}
