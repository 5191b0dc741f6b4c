// Runs a test program for ctest: `qz5-test-runner PROGRAM [ARGUMENT...]`. Its exit code is the
// program's, or a failure where the program was ended by a signal or ended before all its selected
// tests ran: GoogleTest removes the file named by TEST_PREMATURE_EXIT_FILE only when its run is
// complete, so an exit(0) or _exit(0) in the middle of a run leaves it. The program is killed
// with its runner, as ctest's time-out kills the runner only.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Makes an empty file of our own for GoogleTest to remove, its path in `path`; false where none
// could be made.
bool makeMarker(char (&path)[4096]) {
  const char* folder = std::getenv("TMPDIR");
  const int length = std::snprintf(path, sizeof path, "%s/qz5-test-run-XXXXXX", folder && *folder ? folder : "/tmp");
  if (length < 0 || size_t(length) >= sizeof path) return false;
  const int file = mkstemp(path);
  if (file < 0) return false;
  close(file);
  return true;
}

// Starts the program, which dies with this process; -1 where it could not be forked.
pid_t start(char** command) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child;
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  execv(command[0], command);
  std::fprintf(stderr, "qz5-test-runner: cannot start %s: %s\n", command[0], std::strerror(errno));
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qz5-test-runner PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  char marker[4096];
  if (!makeMarker(marker) || setenv("TEST_PREMATURE_EXIT_FILE", marker, 1) != 0) {
    std::fprintf(stderr, "qz5-test-runner: cannot make a temporary file: %s\n", std::strerror(errno));
    return 2;
  }
  const pid_t child = start(argv + 1);
  int status = 0;
  pid_t waited = -1;
  if (child > 0)
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
  const bool complete = unlink(marker) != 0 && errno == ENOENT;
  if (waited < 0) {
    std::fprintf(stderr, "qz5-test-runner: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "%s was ended by signal %d (%s)\n", argv[1], WTERMSIG(status), strsignal(WTERMSIG(status)));
    return 128 + WTERMSIG(status);
  }
  if (!complete) {
    std::fprintf(stderr, "%s ended before all its tests ran (exit code %d)\n", argv[1], WEXITSTATUS(status));
    return 1;
  }
  return WEXITSTATUS(status);
}
