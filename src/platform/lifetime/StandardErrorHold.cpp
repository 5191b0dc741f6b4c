/*
 * Swaps descriptor 2 for an in-memory file and back, so even writes that bypass stdio are caught;
 * release and take share giveBack, which ends the hold before the text is used.
 */
#include "platform/lifetime/StandardErrorHold.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

bool StandardErrorHold::hold() {
  if (held()) return true;
  std::fflush(stderr);
  memory = memfd_create("held-stderr", MFD_CLOEXEC);
  saved = memory >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
  if (saved < 0 || dup2(memory, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (memory >= 0) close(memory);
    saved = memory = -1;
    return false;
  }
  return true;
}

void StandardErrorHold::release() {
  if (!held()) return;
  const std::string text = giveBack();
  for (size_t at = 0; at < text.size();) {
    const ssize_t written = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (written <= 0) break;
    at += size_t(written);
  }
}

std::string StandardErrorHold::take() { return held() ? giveBack() : std::string(); }

std::string StandardErrorHold::giveBack() {
  // Flushed while descriptor 2 still leads to the memory file, so buffered lines join the held
  // text.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  saved = -1;
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // Reads at its own offset, since writes through the duplicated descriptor moved the shared
    // file position.
    const ssize_t got = pread(memory, buffer, sizeof(buffer), at);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
    at += got;
  }
  close(memory);
  memory = -1;
  return text;
}
