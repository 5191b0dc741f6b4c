#pragma once
// Another local user, as root can be one: a forked child with a user and group id of its own,
// and the umask a user may have set.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "support/ChildCheck.h"

// nobody: a user id that owns none of the test's files.
constexpr uid_t kAnotherUserId = 65534;

// Only root can act as another user.
inline bool canActAsAnotherUser() { return geteuid() == 0; }

// Turns this (forked) process into another user; false when it could not.
inline bool becomeAnotherUser() {
  return setgroups(0, nullptr) == 0 && setgid(kAnotherUserId) == 0 && setuid(kAnotherUserId) == 0;
}

// What `attempt` returns when another user runs it, in a child that dies with the test; nothing
// when the child could not become that user or did not end by itself.
inline std::optional<bool> asAnotherUser(const std::function<bool()>& attempt) {
  return checkInChild(becomeAnotherUser, attempt);
}

// Sets the process's umask and restores it afterwards.
class ScopedUmask {
public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
  mode_t old_;
};
