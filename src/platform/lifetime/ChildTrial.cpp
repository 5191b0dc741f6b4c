#include "platform/lifetime/ChildTrial.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(50);
constexpr size_t kMostSaid = 1024;  // of the step's reason
constexpr char kPassed = 'P', kFailed = 'F';
// The report: the step's wait status, then what the step said ('P', or 'F' and its reason).
constexpr size_t kStatusSize = sizeof(int), kMostReported = kStatusSize + 1 + kMostSaid;
static_assert(kMostReported <= PIPE_BUF, "the report is written in one piece");

// A process of the trial's ends by SIGKILL when its parent does, and has nothing else to do when
// its parent is gone already.
void dieWithParent(pid_t parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
}

// The step's process: the step alone, then its verdict on the pipe. A crash leaves no core file
// and feeds no crash reporter: it is told as the trial's outcome. Never returns.
[[noreturn]] void runStep(const std::function<std::string()>& step, pid_t reporter, int verdictFd) {
  dieWithParent(reporter);
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0 || prctl(PR_SET_DUMPABLE, 0) != 0) _exit(127);
  const std::string problem = step();
  const std::string verdict = (problem.empty() ? kPassed : kFailed) + problem.substr(0, kMostSaid);
  const bool told = write(verdictFd, verdict.data(), verdict.size()) == ssize_t(verdict.size());
  _exit(told ? 0 : 126);
}

// All the pipe holds now, up to the bound, without waiting; false once its writers are all gone.
bool readAvailable(int fd, std::string& got, size_t most) {
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n == 0) return false;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    got.append(buffer, size_t(std::min<ssize_t>(n, ssize_t(most - std::min(got.size(), most)))));
  }
}

// The trial's own child, between the caller and the step: the step runs in a process of this one's,
// which waits for it, so the step's end is known whatever the caller did with SIGCHLD (ignored:
// its children are reaped unseen; a handler: it may reap them first). Reports the step's wait
// status and verdict in one write. Never returns.
[[noreturn]] void runReporter(const std::function<std::string()>& step, pid_t parent, int reportFd) {
  dieWithParent(parent);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC); nowhere >= 0) {
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
  }
  int verdict[2];
  if (pipe2(verdict, O_CLOEXEC) != 0) _exit(125);
  const pid_t reporter = getpid();
  const pid_t stepProcess = fork();
  if (stepProcess == 0) {
    close(reportFd);
    close(verdict[0]);
    runStep(step, reporter, verdict[1]);
  }
  close(verdict[1]);
  int status = 0;
  while (stepProcess > 0 && waitpid(stepProcess, &status, 0) < 0)
    if (errno != EINTR) _exit(125);
  if (stepProcess < 0) _exit(125);
  std::string report(kStatusSize, '\0');
  std::memcpy(report.data(), &status, kStatusSize);
  fcntl(verdict[0], F_SETFL, O_NONBLOCK);  // the step's own children may hold the pipe open
  readAvailable(verdict[0], report, kMostReported);
  _exit(write(reportFd, report.data(), report.size()) == ssize_t(report.size()) ? 0 : 125);
}

// "signal 11, Segmentation fault", "exit code 3".
std::string describeEnd(int status) {
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
  return "exit code " + std::to_string(WEXITSTATUS(status));
}

ChildTrial::Result judge(const std::string& report) {
  if (report.size() < kStatusSize) return {ChildTrial::Outcome::ENDED, "the trial's process ended before the step did"};
  int status = 0;
  std::memcpy(&status, report.data(), kStatusSize);
  const std::string said = report.substr(kStatusSize);
  const bool exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (exitedWell && !said.empty() && said[0] == kPassed) return {ChildTrial::Outcome::PASSED, ""};
  if (exitedWell && !said.empty() && said[0] == kFailed) return {ChildTrial::Outcome::FAILED, said.substr(1)};
  return {ChildTrial::Outcome::ENDED, describeEnd(status)};
}

// Reaped here, or already by the caller's SIGCHLD handling: gone either way.
void reap(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildTrial::Result ChildTrial::run(const std::function<std::string()>& step, std::chrono::milliseconds limit,
                                   const std::function<bool()>& stop) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {Outcome::FAILED, std::string("no pipe: ") + std::strerror(errno)};
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) runReporter(step, parent, report[1]);
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return {Outcome::FAILED, std::string("no child process: ") + std::strerror(forkError)};
  }
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  const Clock::time_point deadline = Clock::now() + limit;
  std::string said;
  Result result{Outcome::SILENT, ""};
  for (;;) {
    if (stop && stop()) {
      result = {Outcome::STOPPED, ""};
      break;
    }
    if (!readAvailable(report[0], said, kMostReported)) {
      close(report[0]);
      reap(child);
      return judge(said);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd entry{report[0], POLLIN, 0};
    ::poll(&entry, 1, int(std::min(left, std::chrono::milliseconds(kSlice)).count()));
  }
  kill(child, SIGKILL);
  reap(child);
  close(report[0]);
  return result;
}
