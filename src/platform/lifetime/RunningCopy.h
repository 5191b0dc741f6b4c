#pragma once
// The running copy -U3stop asks to close, held from the moment it is named: its process (through
// a pidfd where the kernel has them, so that a process that ended and whose number was given to
// another is never taken for it) and the file its close tells its verdict in (CloseVerdict).
#include "platform/lifetime/CloseVerdict.h"
#include "platform/win32/Win32Types.h"

class RunningCopy {
public:
  explicit RunningCopy(DWORD pid);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // Sends the close request; false with errno set when it could not be sent (ESRCH: it has ended).
  bool askToClose() const;
  // The process has not ended (a stopped or zombie-free process that still runs, however slowly).
  bool lives() const;
  // What its close said so far.
  CloseVerdict::Told verdict() const { return CloseVerdict::read(verdictFile); }

private:
  DWORD pid;
  int process = -1;  // pidfd, -1 where the kernel has none
  int verdictFile = -1;
};
