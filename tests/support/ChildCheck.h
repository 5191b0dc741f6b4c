#pragma once
// A check run in a forked child that dies with the test, after a set-up that only a child may do
// (another user id, a seccomp filter): the process keeps nothing of it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

// What `check` returns in the child; nothing when `setUp` failed there or the child did not end
// by itself.
inline std::optional<bool> checkInChild(const std::function<bool()>& setUp, const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!setUp()) _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return {};
  return WEXITSTATUS(status) == 0;
}
