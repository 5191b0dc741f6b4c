#include "engine/DiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/SaveFailures.h"
#include "engine/StringHelpers.h"
#include "platform/lifetime/UserOnlyFile.h"

namespace {

constexpr int kMaxSetAsideNames = 1000;

std::string errorText(int error) { return std::strerror(error); }

DiskFile::ReplaceSteps replaceSteps;

ssize_t writeStep(int fd, const void* bytes, size_t count) {
  return replaceSteps.write ? replaceSteps.write(fd, bytes, count) : ::write(fd, bytes, count);
}
int syncStep(int fd) { return replaceSteps.sync ? replaceSteps.sync(fd) : ::fsync(fd); }
int closeStep(int fd) { return replaceSteps.close ? replaceSteps.close(fd) : ::close(fd); }
int renameStep(const char* from, const char* to) {
  return replaceSteps.rename ? replaceSteps.rename(from, to) : std::rename(from, to);
}

// Opens without blocking on a pipe or device, then clears the flag for ordinary I/O. A private
// file is the user's alone.
int openNonBlocking(const std::string& path, int flags, bool bPrivate = false) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, bPrivate ? kUserOnlyRights : 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd >= 0 && bPrivate) makeUserOnly(fd);
  return fd;
}

bool writeAll(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t done = writeStep(fd, p, count);
    if (done < 0 && errno == EINTR) continue;
    if (done == 0) errno = ENOSPC;  // a file system that takes no more without saying why
    if (done <= 0) return false;
    p += done;
    count -= size_t(done);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the folder survive a power cut; the rename itself has already happened.
void syncFolder(const std::string& path) {
  int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// Writes the whole temporary file and syncs it; false (and errno) when anything failed. The
// temporary is always a new file: whatever stands at its name (a stray one, a link planted to
// send the write elsewhere) is removed first, and a name taken again meanwhile fails the write.
bool writeTemporary(const std::string& temporary, const void* bytes, size_t count, bool bPrivate) {
  struct stat old = {};
  if (lstat(temporary.c_str(), &old) == 0 && !S_ISDIR(old.st_mode)) ::unlink(temporary.c_str());
  int fd = openNonBlocking(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, bPrivate);
  if (fd < 0) return false;
  struct stat info = {};
  bool written = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && writeAll(fd, bytes, count) && syncStep(fd) == 0;
  const int error = errno;
  // A close that fails may be the first to tell of a write the file system could not keep.
  const bool closed = closeStep(fd) == 0;
  if (!written) errno = error;
  return written && closed;
}

// rename() that never replaces an existing target.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: check, then rename (one writer per data folder).
  struct stat info = {};
  if (lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

DiskFile::DiskFile(const std::string& name, int mode) {
  std::string path = toDiskPath(name);
  if (mode & MODE_READ)
    bOk = openForReading(path);
  else if (mode & MODE_WRITE)
    bOk = openForWriting(path, (mode & MODE_PRIVATE) != 0);
}

bool DiskFile::openForReading(const std::string& path) {
  // Checked before opening so that a pipe or device is refused without touching it.
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    failureError = errno;
    failure = errorText(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = "not a regular file";
    return false;
  }
  int fd = openNonBlocking(path, O_RDONLY);
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd < 0) failureError = errno;
    failure = fd < 0 ? errorText(errno) : "not a regular file";
    if (fd >= 0) ::close(fd);
    return false;
  }
  stream = fdopen(fd, "rb");
  if (!stream) {
    failure = errorText(errno);
    ::close(fd);
    return false;
  }
  size = info.st_size <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(info.st_size) : -1;
  return true;
}

bool DiskFile::openForWriting(const std::string& path, bool bPrivate) {
  // A link at the name is replaced by the file, never followed.
  int fd = openNonBlocking(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, bPrivate);
  if (fd < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
    fd = openNonBlocking(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, bPrivate);
  struct stat info = {};
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    failure = "not a regular file";
    return false;
  }
  if (fd >= 0) stream = fdopen(fd, "wb");
  if (stream) return true;
  failureError = errno;
  failure = errorText(errno);
  if (fd >= 0) ::close(fd);
  return false;
}

DiskFile::~DiskFile() { close(); }

int32_t DiskFile::read(void* buffer, int32_t count) {
  if (!bOk) return -1;
  if (count <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

void DiskFile::writeLine(const std::string& text) {
  write(text.data(), static_cast<int32_t>(text.size()));
  write("\r\n", 2);
}

void DiskFile::write(const void* bytes, int32_t count) {
  if (!bOk) return;
  if (count <= 0) return;
  if (std::fwrite(bytes, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count))
    bWriteFailed = true;
}

bool DiskFile::seek(uint32_t offset) {
  return bOk && std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

void DiskFile::flush() {
  if (bOk && std::fflush(stream) != 0) bWriteFailed = true;
}

bool DiskFile::close() {
  if (!stream) return false;
  bool succeeded = std::fflush(stream) == 0 && !bWriteFailed;
  succeeded = std::fclose(stream) == 0 && succeeded;
  stream = nullptr;
  bOk = false;
  return succeeded;
}

DiskFile::Kind DiskFile::kindOf(const std::string& name, int64_t* length) {
  struct stat info = {};
  if (stat(toDiskPath(name).c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? MISSING : NOT_REGULAR;
  if (length) *length = S_ISREG(info.st_mode) ? int64_t(info.st_size) : 0;
  return S_ISREG(info.st_mode) ? REGULAR : NOT_REGULAR;
}

bool DiskFile::replaceFile(const std::string& name, const void* bytes, size_t count, bool bPrivate) {
  std::string path = toDiskPath(name);
  // "folder/" + "/name" names the file once more as the player knows it.
  for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at)) path.erase(at, 1);
  std::string temporary = path + temporarySuffix();
  errno = 0;
  if (writeTemporary(temporary, bytes, count, bPrivate) && renameStep(temporary.c_str(), path.c_str()) == 0) {
    syncFolder(path);
    SaveFailures::noteWritten(path);
    return true;
  }
  const int error = errno;
  struct stat info = {};
  if (lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode)) std::remove(temporary.c_str());
  const std::string reason = error ? errorText(error) : "not a regular file";
  qovLog("DiskFile::replaceFile", "WARNING: Could not write '%s' (%s).", path.c_str(), reason.c_str());
  SaveFailures::noteFailed(path, reason);
  if (qov && qov->fileManager) qov->fileManager->noteFailedSave(path);
  return false;
}

void DiskFile::setReplaceStepsForTests(const ReplaceSteps& steps) { replaceSteps = steps; }

bool DiskFile::readTail(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  int fd = openNonBlocking(toDiskPath(name), O_RDONLY);
  struct stat info = {};
  if (fd < 0) return false;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  const uint64_t length = uint64_t(info.st_size);
  const uint64_t count = std::min(length, maxBytes);
  bytes.resize(size_t(count));
  off_t at = off_t(length - count);
  size_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(fd, bytes.data() + done, count - done, at + off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  ::close(fd);
  bytes.resize(done);  // a file cut short meanwhile gives what was there
  return true;
}

bool DiskFile::setAside(const std::string& name, std::string& keptAs) {
  std::string path = toDiskPath(name);
  for (int n = 1; n <= kMaxSetAsideNames; ++n) {
    std::string candidate = n == 1 ? path + ".bad" : stringFormat("%s.%d.bad", path.c_str(), n);
    if (!renameNoReplace(path, candidate)) {
      if (errno == EEXIST) continue;
      return false;
    }
    syncFolder(path);
    struct stat info = {};
    bool moved = lstat(path.c_str(), &info) != 0 && errno == ENOENT && lstat(candidate.c_str(), &info) == 0;
    if (moved) keptAs = candidate;
    return moved;
  }
  return false;
}
