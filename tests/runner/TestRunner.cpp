// Runs a test program for ctest: `qz5-test-runner SELECTED PROGRAM [ARGUMENT...]`, where SELECTED
// is how many tests the arguments select. The verdict is GoogleTest's own report, which the
// program writes once its run is over into a file of the runner's own, named by QZ5_TEST_REPORT
// (the test main takes it out of the environment, so no program that a test starts writes there).
// The run fails when the program was ended by a signal, wrote no report (it ended before all its
// tests ran) or no whole one, when the report names another writer than the program (a process
// that a test forked ran on through the rest of the suite), when the report holds another number of tests than were selected
// or lists a failure, and when the exit code is a failure; it is skipped (SKIPPED_EXIT_CODE) when
// no test passed. The program runs in a process group of its own and dies with the runner; what is
// left of that group when it ends is killed, so that nothing a test started runs on or keeps
// ctest's output open (ctest waits for that output to close).
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GoogleTestReport.h"

#ifndef SKIPPED_EXIT_CODE
#error SKIPPED_EXIT_CODE is given by the build
#endif

namespace {

constexpr int FAILED = 1;
constexpr int RUNNER_ERROR = 2;

// The program's process group, killed when a close signal ends the runner.
volatile sig_atomic_t group = 0;

void endGroupAndDie(int signal) {
  if (group > 0) kill(-group, SIGKILL);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// A folder of our own for the report, its path in `folder`; false where none could be made.
bool makeFolder(char (&folder)[4096]) {
  const char* parent = std::getenv("TMPDIR");
  const int length =
      std::snprintf(folder, sizeof folder, "%s/qz5-test-run-XXXXXX", parent && *parent ? parent : "/tmp");
  return length > 0 && size_t(length) < sizeof folder && mkdtemp(folder) != nullptr;
}

// Starts the program in a process group of its own; it dies with this process. -1 where it could
// not be forked.
pid_t start(char** command) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) {
    if (child > 0) setpgid(child, child);  // also here, so the group exists before either goes on
    return child;
  }
  setpgid(0, 0);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  execv(command[0], command);
  std::fprintf(stderr, "qz5-test-runner: cannot start %s: %s\n", command[0], std::strerror(errno));
  _exit(127);
}

// Waits for the program to end, kills what is left of its group, and gives its wait status;
// false where it cannot be waited for.
bool finish(pid_t child, int& status) {
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0)
    if (errno != EINTR) return false;
  // Not yet reaped, so the group's number is not free to be taken by another.
  kill(-child, SIGKILL);
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return true;
}

// The whole file, in memory from malloc, or nullptr where it cannot be read.
char* readFile(const char* path, size_t& size) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return nullptr;
  struct stat about{};
  char* text = nullptr;
  if (fstat(file, &about) == 0 && about.st_size >= 0) text = static_cast<char*>(std::malloc(size_t(about.st_size) + 1));
  size = 0;
  while (text && size < size_t(about.st_size)) {
    const ssize_t n = read(file, text + size, size_t(about.st_size) - size);
    if (n > 0) {
      size += size_t(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(file);
  return text;
}

// The verdict on the run of process `pid`, which ended with `status`; its report is at `path`.
int judge(const char* program, pid_t pid, int status, const char* path, int selected) {
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "%s was ended by signal %d (%s)\n", program, WTERMSIG(status), strsignal(WTERMSIG(status)));
    return 128 + WTERMSIG(status);
  }
  const int code = WEXITSTATUS(status);
  size_t size = 0;
  char* text = readFile(path, size);
  if (!text) {
    std::fprintf(stderr, "%s ended before all its tests ran (exit code %d): it wrote no report\n", program, code);
    return FAILED;
  }
  GoogleTestReport report;
  const bool read = report.read(text, size);
  std::free(text);
  if (!read) {
    std::fprintf(stderr, "%s wrote no whole report of its tests (exit code %d)\n", program, code);
    return FAILED;
  }
  if (report.writer != pid) {
    if (report.writer == 0)
      std::fprintf(stderr, "%s wrote a report that names no writer (exit code %d)\n", program, code);
    else
      std::fprintf(stderr, "%s (pid %ld) ran its tests, but process %ld wrote the report: a process that a test "
                   "forked ran on (exit code %d)\n", program, long(pid), report.writer, code);
    return FAILED;
  }
  if (report.tests != selected) {
    std::fprintf(stderr, "%s reports %d tests, but %d were selected (exit code %d)\n", program, report.tests,
                 selected, code);
    return FAILED;
  }
  if (report.failed > 0) {
    std::fprintf(stderr, "%s reports %d failed tests\n", program, report.failed);
    return FAILED;
  }
  if (code != 0 && code != SKIPPED_EXIT_CODE) {
    std::fprintf(stderr, "%s ended with exit code %d, though its report lists no failed test\n", program, code);
    return FAILED;
  }
  return report.passed == 0 ? SKIPPED_EXIT_CODE : 0;
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long selected = argc >= 3 ? std::strtol(argv[1], &end, 10) : -1;
  if (selected < 0 || selected > 1000000 || !end || *end != '\0') {
    std::fprintf(stderr, "usage: qz5-test-runner SELECTED PROGRAM [ARGUMENT...]\n");
    return RUNNER_ERROR;
  }
  char folder[4096], report[4200];
  if (!makeFolder(folder)) {
    std::fprintf(stderr, "qz5-test-runner: cannot make a temporary folder: %s\n", std::strerror(errno));
    return RUNNER_ERROR;
  }
  std::snprintf(report, sizeof report, "%s/report.json", folder);
  const int closeSignals[] = {SIGHUP, SIGINT, SIGTERM};
  for (const int closeSignal : closeSignals) std::signal(closeSignal, endGroupAndDie);
  int status = 0;
  const pid_t child = setenv("QZ5_TEST_REPORT", report, 1) == 0 ? start(argv + 2) : -1;
  if (child > 0) group = child;
  const bool ended = child > 0 && finish(child, status);
  const int verdict = ended ? judge(argv[2], child, status, report, int(selected)) : RUNNER_ERROR;
  if (!ended) std::fprintf(stderr, "qz5-test-runner: cannot run %s: %s\n", argv[2], std::strerror(errno));
  unlink(report);
  rmdir(folder);
  return verdict;
}
