/*
 * Keeps a one-line verdict in an anonymous memory file, and finds and parses it from another
 * process. The writer calls begin() first, then a tell method, which writes at offset 0 and
 * succeeds only when the whole line went in. The reader hands openOf()'s descriptor to read(),
 * which uses pread and so can be repeated on it. Both sides rely on the same file name and line
 * format.
 */
#include "platform/lifetime/CloseVerdict.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
constexpr char kFileName[] = "qz5-close-verdict";
// The verdict is the file's first line, whole only with its line end: "saved", or "not saved: "
// and the reason.
constexpr char kSaved[] = "saved\n";
constexpr char kNotSaved[] = "not saved: ";
constexpr char kLineEnd[] = "\n";

// What /proc/PID/fd/N links to for the copy's verdict file.
std::string linkText() { return std::string("/memfd:") + kFileName + " (deleted)"; }

// The link of a descriptor in /proc, "" when it cannot be read; a few hundred bytes at most.
std::string linkOf(const std::filesystem::path& descriptor) {
  char text[256];
  const ssize_t length = readlink(descriptor.c_str(), text, sizeof(text));
  // readlink cuts without notice, so a result that fills the buffer may be incomplete and counts
  // as unreadable.
  return length > 0 && size_t(length) < sizeof(text) ? std::string(text, size_t(length)) : std::string();
}
}  // namespace

CloseVerdict::~CloseVerdict() {
  if (descriptor >= 0) close(descriptor);
}

bool CloseVerdict::begin() {
  if (descriptor < 0) descriptor = memfd_create(kFileName, MFD_CLOEXEC);
  // Emptied, the file reads as NONE again, so an earlier verdict cannot pass for the coming one.
  return descriptor >= 0 && ftruncate(descriptor, 0) == 0;
}

bool CloseVerdict::tellSaved() {
  constexpr size_t length = sizeof(kSaved) - 1;
  return descriptor >= 0 && pwrite(descriptor, kSaved, length, 0) == ssize_t(length);
}

bool CloseVerdict::tellNotSaved(const std::string& why) {
  if (descriptor < 0) return false;
  // Without a line break find_first_of gives npos, the largest size_t, which drops out of the
  // minimum; "disk full\nretry" gives 9.
  const size_t length = std::min({why.size(), kLongestWhy, why.find_first_of("\r\n")});
  iovec parts[] = {{const_cast<char*>(kNotSaved), sizeof(kNotSaved) - 1},
                   {const_cast<char*>(why.data()), length},
                   {const_cast<char*>(kLineEnd), sizeof(kLineEnd) - 1}};
  const size_t total = parts[0].iov_len + parts[1].iov_len + parts[2].iov_len;
  return pwritev(descriptor, parts, 3, 0) == ssize_t(total);
}

int CloseVerdict::openOf(DWORD pid) {
  constexpr int kMostDescriptors = 4096;
  const std::string wanted = linkText();
  std::error_code error;
  std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
  for (int looked = 0; !error && entry != end && looked < kMostDescriptors; entry.increment(error), ++looked) {
    if (linkOf(entry->path()) != wanted) continue;
    // O_NONBLOCK keeps the open from waiting should the link lead to a FIFO; the caller must close
    // the descriptor returned.
    const int fd = open(entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return fd;
    if (fd >= 0) close(fd);
  }
  return -1;
}

CloseVerdict::Told CloseVerdict::read(int fd) {
  // sizeof counts the terminator, so this is 400 + 12 + 1 = 413 bytes, and the longest line
  // written takes 400 + 11 + 1 = 412.
  char text[kLongestWhy + sizeof(kNotSaved) + 1];
  const ssize_t length = fd >= 0 ? pread(fd, text, sizeof(text), 0) : -1;
  const char* lineEnd = length > 0 ? static_cast<const char*>(std::memchr(text, '\n', size_t(length))) : nullptr;
  if (!lineEnd) return {};
  const std::string line(text, size_t(lineEnd - text));
  if (line + kLineEnd == kSaved) return {Kind::SAVED, ""};
  const size_t prefix = sizeof(kNotSaved) - 1;
  if (line.compare(0, prefix, kNotSaved) != 0) return {};
  std::string why = line.substr(prefix);
  // Whoever wrote it, it is printed: no control bytes.
  std::replace_if(why.begin(), why.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
  return {Kind::NOT_SAVED, why};
}
