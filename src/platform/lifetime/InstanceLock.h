#pragma once
// One running copy per user: an exclusive record lock (fcntl) on a file in the user's data folder,
// held for the life of the process. A record lock is the process's own: no child it (or a library
// in it) forks inherits it, so it never outlives its process; and it goes when the process closes
// any descriptor of the file, so the game opens the file nowhere else. The file holds the holder's
// process id, so a second start can ask the running copy to close. The lock dies with its holder:
// a crashed or killed copy, a zombie or another user's copy never blocks a start.
// On a file system that takes no write (read-only, or failed so) the file is opened for reading
// and a shared record lock taken, which a second such lock is checked against.
// A lock file that a user or a program left as something else (a folder, a FIFO, a link, a file
// that cannot be opened) is never followed, opened for reading or written: the lock is then taken
// on the data folder itself (a flock, which every child the process forks closes at once), and
// problem() says why.
#include <sys/stat.h>

#include <iosfwd>
#include <string>

#include "platform/lifetime/CloseVerdict.h"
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
  // The close's verdict for -U3stop (CloseVerdict): every file was saved, or not and why. Told
  // in memory, so also where the disk takes nothing, and whether the lock is held or not. Both take
  // no lock and allocate nothing.
  bool markSaved();
  bool markNotSaved(const std::string& why);
  // Why the last acquire could not use the lock file, lock it, or write this process's id into
  // it, for the user; empty when it could.
  const std::string& problem() const { return lockFileProblem; }

  // Who holds the lock at path, as -U3stop needs it: the process id written by the copy that holds
  // the lock on the file when it runs in this pid namespace, or the lock's holder as the kernel
  // names it when the file names no process or no namespace (or, when the file cannot be used or
  // is missing, the process that holds the lock on its folder). Only reads.
  struct Holder {
    enum Kind { NOBODY, PROCESS, UNKNOWN };
    Kind kind = NOBODY;
    DWORD pid = 0;    // PROCESS: its id in this pid namespace
    std::string why;  // UNKNOWN: why no process can be named
  };
  static Holder findHolder(const std::string& path);
  // findHolder's process id; 0 when it names none.
  static DWORD holder(const std::string& path);
  // The process that holds the exclusive flock on the folder (its stat) in a listing in
  // the form of /proc/locks: the entry with its device and inode, else (an overlay file system
  // may list its upper layer's device and inode) a holder that has it open; 0 when none.
  static DWORD flockHolder(std::istream& locks, const struct stat& file);
  static DWORD flockHolder(const struct stat& file);  // in /proc/locks

private:
  Result acquireLock(const std::string& path);
  Result lockFile(const std::string& path, int fd);
  Result lockOnReadOnlyDisk(const std::string& path);
  Result recordThisProcess(const std::string& path);
  Result lockFolder(const std::string& path);
  Result lockFolderInstead(const std::string& path, const std::string& problem);

  int descriptor = -1;
  CloseVerdict verdict;
  std::string lockFileProblem;
};
