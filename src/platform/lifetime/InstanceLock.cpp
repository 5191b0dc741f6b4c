#include "platform/lifetime/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/lifetime/UserOnlyFile.h"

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

// This process's pid namespace (the inode of /proc/self/ns/pid); 0 when it cannot be told.
unsigned long long pidNamespace() {
  struct stat info {};
  return stat("/proc/self/ns/pid", &info) == 0 ? info.st_ino : 0;
}

// What the holder writes: "PID NAMESPACE\n" (the namespace left out when it could not be told).
std::string recordOfThisProcess() {
  std::string record = std::to_string(getpid());
  if (const unsigned long long space = pidNamespace(); space != 0) record.append(" ").append(std::to_string(space));
  return record.append("\n");
}

struct Record {
  DWORD pid = 0;
  unsigned long long pidNamespace = 0;
};

Record readRecord(int fd) {
  char text[64] = {};
  const ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
  Record record;
  if (length <= 0) return record;
  const char* const end = text + length;
  const auto [next, error] = std::from_chars(text, end, record.pid);
  if (error != std::errc()) return {};
  if (next < end && *next == ' ' && std::from_chars(next + 1, end, record.pidNamespace).ec != std::errc())
    record.pidNamespace = 0;
  return record;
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
// folder is missing) and the system's error in error.
int openLockFile(const std::string& path, int flags, std::string& problem, int& error) {
  struct stat info {};
  error = 0;
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    problem = kindOf(info.st_mode);
    return -1;
  }
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kUserOnlyRights);
  if (fd < 0) {
    error = errno;
    if (error == ELOOP || error == EISDIR) problem = kindOf(error == ELOOP ? S_IFLNK : S_IFDIR);
    else if (error != ENOENT) problem = std::string("cannot be opened (") + std::strerror(error) + ")";
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {  // replaced between the two looks
    problem = kindOf(info.st_mode);
    close(fd);
    return -1;
  }
  return fd;
}

// A record lock (fcntl) of the given type on the whole file: a process's own, which no child it
// forks inherits and which goes when the process closes any descriptor of the file. 0 when it is
// taken, else the error (EAGAIN: another process holds a lock that conflicts).
int takeRecordLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) == 0) return 0;
  return errno == EACCES ? EAGAIN : errno;
}

// Another process's record lock on the file, as the kernel tells it.
struct RecordHolder {
  bool bHeld = false;
  pid_t pid = 0;  // its id in this pid namespace; 0 when the kernel cannot give one
  int error = 0;  // the lock could not be tested
};

RecordHolder recordHolder(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &lock) != 0) return {false, 0, errno};
  if (lock.l_type == F_UNLCK) return {};
  return {true, lock.l_pid > 0 ? lock.l_pid : 0, 0};
}

// A lock on the folder is a flock, which lives in the open file description: a child forked
// while it is held would keep it. Every forked child closes this process's folder lock at once.
std::atomic<int> folderLockOfThisProcess{-1};

void closeFolderLockInChild() {
  const int fd = folderLockOfThisProcess.exchange(-1);
  if (fd >= 0) close(fd);
}

void keepFromForkedChildren(int folderLock) {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, closeFolderLockInChild); });
  folderLockOfThisProcess = folderLock;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Process pid has the file or folder open: one of its descriptors leads to it. Only this user's
// processes can be looked at; a few thousand descriptors are looked at, at most.
bool hasOpen(unsigned long pid, const struct stat& file) {
  constexpr int kMostDescriptors = 4096;
  std::error_code error;
  std::filesystem::directory_iterator descriptor("/proc/" + std::to_string(pid) + "/fd", error), end;
  for (int looked = 0; !error && descriptor != end && looked < kMostDescriptors;
       descriptor.increment(error), ++looked) {
    struct stat info {};
    if (stat(descriptor->path().c_str(), &info) == 0 && sameFile(info, file)) return true;
  }
  return false;
}

// The processes that hold a lock of any kind (flock or record lock) on the file, as /proc/locks
// lists it.
std::vector<unsigned long> lockHoldersOf(const struct stat& file) {
  constexpr size_t kMostHolders = 1024;
  std::ifstream locks("/proc/locks");
  std::vector<unsigned long> holders;
  for (std::string line; std::getline(locks, line) && holders.size() < kMostHolders;) {
    char kind[16] = {};
    unsigned long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %lu %x:%x:%llu", kind, &pid, &major, &minor, &inode) == 5 &&
        (std::strcmp(kind, "FLOCK") == 0 || std::strcmp(kind, "POSIX") == 0) && inode == file.st_ino &&
        makedev(major, minor) == file.st_dev)
      holders.push_back(pid);
  }
  return holders;
}

// Only other users' processes hold a lock on the open file: no copy of this user's, which would
// run as this user.
bool heldByOtherUsersOnly(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return false;
  const std::vector<unsigned long> holders = lockHoldersOf(file);
  for (const unsigned long pid : holders) {
    struct stat process {};
    if (pid == 0 || stat(("/proc/" + std::to_string(pid)).c_str(), &process) != 0 || process.st_uid == geteuid())
      return false;
  }
  return !holders.empty();
}

bool namesTheFile(const std::string& path, int fd) {
  struct stat atPath {}, open {};
  return lstat(path.c_str(), &atPath) == 0 && fstat(fd, &open) == 0 && sameFile(atPath, open);
}

// A new lock file of this user's, locked, renamed over the one at path (still `old`); the folder's
// lock keeps two starts from both replacing it. The new file's descriptor, or -1.
int replaceHeldLockFile(const std::string& path, int old) {
  const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = -1;
  if (folder >= 0 && flock(folder, LOCK_EX | LOCK_NB) == 0 && namesTheFile(path, old)) {
    const std::string fresh = path + ".new";
    unlink(fresh.c_str());  // a stray one, or whatever was planted there
    fd = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kUserOnlyRights);
    if (fd >= 0) makeUserOnly(fd);
    if (fd >= 0 && (takeRecordLock(fd, F_WRLCK) != 0 || rename(fresh.c_str(), path.c_str()) != 0)) {
      unlink(fresh.c_str());
      close(fd);
      fd = -1;
    }
  }
  if (folder >= 0) close(folder);  // and its lock
  return fd;
}

using Holder = InstanceLock::Holder;

Holder unknownHolder(const std::string& why) { return {Holder::UNKNOWN, 0, why}; }

// The lock file cannot be used: the copy locks the folder. Another user's file that cannot be
// opened may hide a lock on it.
Holder folderHolder(const std::string& path) {
  struct stat info {};
  const DWORD pid = stat(folderOf(path).c_str(), &info) == 0 ? InstanceLock::flockHolder(info) : 0;
  if (pid != 0) return {Holder::PROCESS, pid, ""};
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid != geteuid())
    return unknownHolder("the lock file is another user's");
  return {};
}

// The file is locked by process lockPid (0: one the kernel cannot name here): that process,
// unless the file names a copy in another pid namespace, whose id here is not known; where the
// kernel names none, the process the file names when that runs in this pid namespace. (The file
// may name an earlier copy: one on a read-only disk cannot write its own id.)
Holder heldFileHolder(int fd, pid_t lockPid) {
  const Record record = readRecord(fd);
  const unsigned long long ours = pidNamespace();
  if (record.pid != 0 && record.pidNamespace != 0 && ours != 0 && record.pidNamespace != ours)
    return unknownHolder("it runs in another pid namespace (a container or a sandbox); close it there");
  if (lockPid != 0) return {Holder::PROCESS, DWORD(lockPid), ""};
  if (record.pid != 0 && record.pidNamespace == ours && ours != 0) return {Holder::PROCESS, record.pid, ""};
  return unknownHolder("the lock names no process this system lists");
}
}  // namespace

DWORD InstanceLock::flockHolder(std::istream& locks, const struct stat& file) {
  constexpr size_t kMostOthers = 1024;
  std::vector<unsigned long> others;  // holders of exclusive flocks on other files, as far as the listing tells
  for (std::string line; std::getline(locks, line);) {
    char kind[16] = {}, access[16] = {};
    unsigned long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %lu %x:%x:%llu", kind, access, &pid, &major, &minor, &inode) !=
            6 ||
        std::strcmp(kind, "FLOCK") != 0 || std::strcmp(access, "WRITE") != 0)
      continue;
    if (inode == file.st_ino && makedev(major, minor) == file.st_dev) return DWORD(pid);
    if (others.size() < kMostOthers) others.push_back(pid);
  }
  // An overlay file system (a container, a live system's persistence) may list the device and
  // inode of its upper layer's file, not those stat gives: the holder is then the one that has
  // the file open.
  for (const unsigned long pid : others)
    if (hasOpen(pid, file)) return DWORD(pid);
  return 0;
}

DWORD InstanceLock::flockHolder(const struct stat& file) {
  std::ifstream locks("/proc/locks");
  return flockHolder(locks, file);
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& path) {
  const Result result = acquireLock(path);
  if (result == Result::ACQUIRED) verdict.begin();
  return result;
}

InstanceLock::Result InstanceLock::acquireLock(const std::string& path) {
  constexpr int kMostAttempts = 3;
  release();
  lockFileProblem.clear();
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    std::string problem;
    int error = 0;
    const int fd = openLockFile(path, O_RDWR | O_CREAT, problem, error);
    if (fd < 0 && error == EROFS) return lockOnReadOnlyDisk(path);
    if (fd < 0) return problem.empty() ? Result::UNAVAILABLE : lockFolderInstead(path, problem);  // else no folder
    makeUserOnly(fd);
    const Result result = lockFile(path, fd);
    if (result != Result::ACQUIRED) return result;
    if (namesTheFile(path, descriptor)) return recordThisProcess(path);
    release();  // another start put a new file in its place meanwhile: that one counts
  }
  return Result::HELD_ELSEWHERE;
}

// The open lock file, locked; a lock that only other users' processes hold (they opened the file
// while it was open to all) refuses nothing: the file is replaced by a new one of this user's.
InstanceLock::Result InstanceLock::lockFile(const std::string& path, int fd) {
  const int error = takeRecordLock(fd, F_WRLCK);
  if (error == 0) {
    descriptor = fd;
    return Result::ACQUIRED;
  }
  const int fresh = error == EAGAIN && heldByOtherUsersOnly(fd) ? replaceHeldLockFile(path, fd) : -1;
  close(fd);
  if (fresh >= 0) {
    descriptor = fresh;
    lockFileProblem = "The lock file '" + path + "' was held by another user's process; a new one took its place.";
    return Result::ACQUIRED;
  }
  if (error == EAGAIN) return Result::HELD_ELSEWHERE;
  lockFileProblem = "The lock file '" + path + "' cannot be locked (" + std::strerror(error) +
                    "); a second copy of the game is not refused.";
  return Result::UNAVAILABLE;
}

// A file system that takes no write (mounted read-only, or failed so): the lock file can be opened
// for reading only, which takes a shared record lock. A copy that holds one, or the write lock of
// a copy that started before the disk turned read-only, refuses the start. Without a lock file
// the folder is locked.
InstanceLock::Result InstanceLock::lockOnReadOnlyDisk(const std::string& path) {
  std::string problem;
  int error = 0;
  const int fd = openLockFile(path, O_RDONLY, problem, error);
  if (fd < 0) return problem.empty() ? lockFolder(path) : lockFolderInstead(path, problem);
  const int taken = takeRecordLock(fd, F_RDLCK);
  const RecordHolder other = taken == 0 ? recordHolder(fd) : RecordHolder{};
  if (taken == 0 && !other.bHeld && other.error == 0) {
    descriptor = fd;
    return Result::ACQUIRED;
  }
  close(fd);  // and this process's lock on it
  if (taken == 0 || taken == EAGAIN) return Result::HELD_ELSEWHERE;
  lockFileProblem = "The lock file '" + path + "' cannot be locked (" + std::strerror(taken) +
                    "); a second copy of the game is not refused.";
  return Result::UNAVAILABLE;
}

InstanceLock::Result InstanceLock::recordThisProcess(const std::string& path) {
  const int error = writeAll(descriptor, recordOfThisProcess());
  if (error != 0)
    lockFileProblem = "The lock file '" + path + "' could not be written (" + std::strerror(error) +
                      "); a second copy is still refused, and -U3stop finds this one by its lock.";
  return Result::ACQUIRED;
}

InstanceLock::Result InstanceLock::lockFolder(const std::string& path) {
  const int folder = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 && flock(folder, LOCK_EX | LOCK_NB) == 0) {
    descriptor = folder;
    keepFromForkedChildren(folder);
    return Result::ACQUIRED;
  }
  const Result result = folder >= 0 && errno == EWOULDBLOCK ? Result::HELD_ELSEWHERE : Result::UNAVAILABLE;
  if (folder >= 0) close(folder);
  return result;
}

InstanceLock::Result InstanceLock::lockFolderInstead(const std::string& path, const std::string& problem) {
  const Result result = lockFolder(path);
  lockFileProblem = "The lock file '" + path + "' " + problem +
                    (result == Result::UNAVAILABLE
                         ? "; its folder cannot be locked either, so a second copy of the game is not refused."
                         : "; the game locks its folder instead. Remove it to mend this.");
  return result;
}

void InstanceLock::release() {
  if (descriptor < 0) return;
  int folder = descriptor;
  folderLockOfThisProcess.compare_exchange_strong(folder, -1);
  close(descriptor);  // drops the lock
  descriptor = -1;
}

bool InstanceLock::markSaved() { return verdict.tellSaved(); }

bool InstanceLock::markNotSaved(const std::string& why) { return verdict.tellNotSaved(why); }

InstanceLock::Holder InstanceLock::findHolder(const std::string& path) {
  std::string problem;
  int error = 0;
  const int fd = openLockFile(path, O_RDONLY, problem, error);
  if (fd < 0) return folderHolder(path);  // a file that cannot be used, or none: the folder's lock
  const RecordHolder held = recordHolder(fd);
  Holder found;
  if (held.error != 0)
    found = unknownHolder(std::string("the lock cannot be tested (") + std::strerror(held.error) + ")");
  else if (held.bHeld)
    found = heldFileHolder(fd, held.pid);
  close(fd);
  return found;
}

DWORD InstanceLock::holder(const std::string& path) {
  const Holder found = findHolder(path);
  return found.kind == Holder::PROCESS ? found.pid : 0;
}
