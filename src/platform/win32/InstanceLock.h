#pragma once
// One running copy per user: an exclusive lock (flock) on a file in the user's data folder,
// held for the life of the process. The file holds the holder's process id, so a second start
// can ask the running copy to close. The lock dies with its holder: a crashed or killed copy,
// a zombie or another user's copy never blocks a start.
#include <string>

#include "platform/win32/Win32Types.h"

class InstanceLock {
public:
  enum class Result { ACQUIRED, HELD_ELSEWHERE, UNAVAILABLE };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock on the file (created when missing) and writes this process's id into it.
  // UNAVAILABLE when the file cannot be opened (the folder is unusable): nothing to enforce.
  Result acquire(const std::string& path);
  void release();
  bool held() const { return descriptor >= 0; }

  // The process id written by the copy that holds the lock on the file; 0 when nobody holds it
  // or the file does not name a process.
  static DWORD holder(const std::string& path);

private:
  int descriptor = -1;
};
