#pragma once
// One running copy per user: an exclusive lock (flock) on a file in the user's data folder,
// held for the life of the process. The file holds the holder's process id, so a second start
// can ask the running copy to close. The lock dies with its holder: a crashed or killed copy,
// a zombie or another user's copy never blocks a start.
// A lock file that a user or a program left as something else (a folder, a FIFO, a link, a file
// that cannot be opened) is never followed, opened for reading or written: the lock is then taken
// on the data folder itself, and problem() says why.
#include <sys/stat.h>

#include <iosfwd>
#include <string>

#include "platform/win32/Win32Types.h"

class InstanceLock {
public:
  enum class Result { ACQUIRED, HELD_ELSEWHERE, UNAVAILABLE };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock on the file (created when missing) and writes this process's id and pid
  // namespace into it, or, when the file cannot be used, on its folder. UNAVAILABLE when neither
  // can be locked (no folder, or a file system that refuses locks): nothing to enforce.
  Result acquire(const std::string& path);
  void release();
  bool held() const { return descriptor >= 0; }
  // Adds to this process's record that its close has saved the player's files, for -U3stop;
  // false where no record could be written (the lock is on the folder, or the disk refused it).
  // Takes no lock and allocates nothing.
  bool markSaved();
  // The lock file at path names process pid and says that its close has saved.
  static bool hasSaved(const std::string& path, DWORD pid);
  // Why the last acquire could not use the lock file, lock it, or write this process's id into
  // it, for the user; empty when it could.
  const std::string& problem() const { return lockFileProblem; }

  // Who holds the lock at path, as -U3stop needs it: the process id written by the copy that holds
  // the lock on the file when it runs in this pid namespace, or the lock's holder as /proc/locks
  // lists it when the file names no process or no namespace (or, when the file cannot be used, the
  // process that holds the lock on its folder).
  struct Holder {
    enum Kind { NOBODY, PROCESS, UNKNOWN };
    Kind kind = NOBODY;
    DWORD pid = 0;    // PROCESS: its id in this pid namespace
    std::string why;  // UNKNOWN: why no process can be named
  };
  static Holder findHolder(const std::string& path);
  // findHolder's process id; 0 when it names none.
  static DWORD holder(const std::string& path);
  // The process that holds the exclusive flock on the file or folder (its stat) in a listing in
  // the form of /proc/locks: the entry with its device and inode, else (an overlay file system
  // may list its upper layer's device and inode) a holder that has it open; 0 when none.
  static DWORD flockHolder(std::istream& locks, const struct stat& file);
  static DWORD flockHolder(const struct stat& file);  // in /proc/locks

private:
  Result lockFile(const std::string& path, int fd);
  Result recordThisProcess(const std::string& path);
  Result lockFolderInstead(const std::string& path, const std::string& problem);

  int descriptor = -1;
  size_t recordLength = 0;  // of this process's record in the lock file; 0 when none was written
  std::string lockFileProblem;
};
