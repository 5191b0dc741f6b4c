/*
 * Runs a step in a forked copy of the process, so that a crash or a hang there costs the caller
 * only a result. The child sends a letter and a reason through a pipe and exits; the parent
 * collects them in short rounds, and kills the child on a stop or at the deadline. A verdict
 * counts only once the child has ended with exit code 0.
 */
#include "platform/win32/ChildTrial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr size_t kMostSaid = 1024;  // of the step's reason
constexpr char kPassed = 'P', kFailed = 'F';

// In the child: the step alone, then its verdict on the pipe. Never returns.
[[noreturn]] void runInChild(const std::function<std::string()>& step, pid_t parent, int verdictFd) {
  // The death signal covers only a parent that dies after the prctl; comparing getppid() catches
  // one that died before it.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  // The fork inherits the parent's handlers and signal mask, which are not to act in the child.
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC); nowhere >= 0) {
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
  }
  const std::string problem = step();
  const std::string verdict = (problem.empty() ? kPassed : kFailed) + problem.substr(0, kMostSaid);
  const bool told = write(verdictFd, verdict.data(), verdict.size()) == ssize_t(verdict.size());
  // _exit skips the exit handlers, static destructors and buffered output copied from the parent.
  _exit(told ? 0 : 126);
}

// "signal 11, Segmentation fault", "exit code 3".
std::string describeEnd(int status) {
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

// What the child wrote so far is added to `said`, up to the bound.
void readVerdict(int fd, std::string& said) {
  char buffer[512];
  // Reads until the pipe is empty but keeps at most 1025 bytes: the letter and 1024 of the reason.
  for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;)
    said.append(buffer, size_t(std::min<ssize_t>(n, ssize_t(kMostSaid + 1 - std::min(said.size(), kMostSaid + 1)))));
}

ChildTrial::Result judge(int status, const std::string& said) {
  const bool exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (exitedWell && !said.empty() && said[0] == kPassed) return {ChildTrial::Outcome::PASSED, ""};
  if (exitedWell && !said.empty() && said[0] == kFailed) return {ChildTrial::Outcome::FAILED, said.substr(1)};
  // Also a step that called exit(0) itself: it left no letter, so it ends as "exit code 0" and not
  // as passed.
  return {ChildTrial::Outcome::ENDED, describeEnd(status)};
}

void killAndReap(pid_t child) {
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildTrial::Result ChildTrial::run(const std::function<std::string()>& step, std::chrono::milliseconds limit,
                                   const std::function<bool()>& stop) {
  int verdict[2];
  if (pipe2(verdict, O_CLOEXEC) != 0) return {Outcome::FAILED, std::string("no pipe: ") + std::strerror(errno)};
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) runInChild(step, parent, verdict[1]);
  // Kept before close() can change errno.
  const int forkError = errno;
  // With this copy open, poll would not see the pipe hang up when the child ends.
  close(verdict[1]);
  if (child < 0) {
    close(verdict[0]);
    return {Outcome::FAILED, std::string("no child process: ") + std::strerror(forkError)};
  }
  // On a blocking pipe readVerdict would wait for the child, past any stop or deadline.
  fcntl(verdict[0], F_SETFL, O_NONBLOCK);
  const Clock::time_point deadline = Clock::now() + limit;
  std::string said;
  Result result{Outcome::SILENT, ""};
  for (;;) {
    if (stop && stop()) {
      result = {Outcome::STOPPED, ""};
      break;
    }
    readVerdict(verdict[0], said);
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      // The child may have written between the read above and its end.
      readVerdict(verdict[0], said);
      close(verdict[0]);
      return judge(status, said);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (ended < 0 && errno != EINTR) {
      result = {Outcome::ENDED, std::string("the child could not be waited for: ") + std::strerror(errno)};
      break;
    }
    if (left.count() <= 0) break;
    // Waits at most 50 ms so that stop is asked again soon: with 120 ms left and a silent child,
    // about 50, 50 and 20.
    pollfd entry{verdict[0], POLLIN, 0};
    ::poll(&entry, 1, int(std::min(left, std::chrono::milliseconds(kSlice)).count()));
  }
  killAndReap(child);
  close(verdict[0]);
  return result;
}
