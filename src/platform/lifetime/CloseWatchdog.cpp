#include "platform/lifetime/CloseWatchdog.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/lifetime/CloseWatchJudge.h"
#include "platform/lifetime/CloseWatchReading.h"

namespace {
using Handler = CloseWatchdog::Handler;

// Touched by the signal handler: lock-free atomics and a semaphore only, none ever destroyed, so
// the watch also covers the process's exit.
std::atomic<Handler> inner{nullptr};
std::atomic<unsigned> epoch{0};        // one per watch() call
std::atomic<unsigned> noticedEpoch{0};  // the epoch a signal came in
std::atomic<int> noticedSignal{0};
std::atomic<clockid_t> mainThreadClock{CLOCK_MONOTONIC};
std::atomic<pid_t> mainThreadId{0};
std::atomic<bool> saveOutstanding{false};
std::atomic<double> idleBound{CloseWatchdog::IDLE_SECONDS};
std::atomic<double> limitBound{CloseWatchdog::LIMIT_SECONDS};
std::atomic<pid_t> watchingProcess{0};  // a forked child has no watch thread until it starts one
// The watch ends the process only from WATCHING, and stands down only from there: a clean exit
// the game has logged is never followed by the watch's end.
enum class Phase { WATCHING, STOOD_DOWN, ENDING };
std::atomic<Phase> phase{Phase::WATCHING};
// Standard error as the first watch() found it: the watch's line reaches it while standard error
// is held back (StandardErrorHold) during the OpenGL start, the very time it may be needed.
std::atomic<int> realStandardError{-1};
sem_t noticed;
static_assert(std::atomic<Handler>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<Phase>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

constexpr double TICK_SECONDS = 0.1;

void onSignal(int signal) {
  const int savedErrno = errno;
  noticedSignal.store(signal);
  noticedEpoch.store(epoch.load() + 1);  // 0 stays "none"
  sem_post(&noticed);
  errno = savedErrno;
  if (Handler handler = inner.load()) handler(signal);
}

double seconds(clockid_t clock) { return CloseWatchReading::seconds(clock); }

bool isWatched(unsigned watchedEpoch) {
  return phase.load() == Phase::WATCHING && noticedEpoch.load() == watchedEpoch && epoch.load() + 1 == watchedEpoch;
}

// Where the main thread waits, as the kernel tells it ("futex_wait_queue", "do_sys_poll"); empty
// when it cannot be told. Nothing here allocates: a stuck main thread may hold the allocator's lock.
void readMainThreadWait(char* where, size_t size) {
  where[0] = '\0';
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/wchan", int(mainThreadId.load()));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t length = read(fd, where, size - 1);
  close(fd);
  where[length > 0 ? length : 0] = '\0';
  if (std::strcmp(where, "0") == 0) where[0] = '\0';
}

// The line, or nothing where it would have to wait (a full pipe, a terminal whose output is held):
// nothing the watch writes may keep it from acting. A pipe or terminal is written through a
// description of its own opened without blocking, so the game's standard error keeps its flags.
void writeWithoutWaiting(int fd, const char* text, size_t length) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return;
  if (S_ISSOCK(status.st_mode)) {
    (void)!send(fd, text, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    return;
  }
  if (S_ISREG(status.st_mode)) {
    (void)!write(fd, text, length);
    return;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (const int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); own >= 0) {
    (void)!write(own, text, length);
    close(own);
    return;
  }
  // Not to be opened again: written only where it has room now, in one piece no larger than
  // PIPE_BUF, which a pipe with room takes without waiting.
  pollfd room{fd, POLLOUT, 0};
  if (length <= PIPE_BUF && poll(&room, 1, 0) == 1 && room.revents == POLLOUT) (void)!write(fd, text, length);
}

// Ends the process unless the watch stood down meanwhile.
void endProcess(int signal, double waited) {
  Phase watching = Phase::WATCHING;
  if (!phase.compare_exchange_strong(watching, Phase::ENDING)) return;
  char where[64];
  readMainThreadWait(where, sizeof where);
  char line[256];
  const int length = std::snprintf(line, sizeof line,
                                   "%s: not closed %.0f s after the close signal (stuck); ending it now.%s%s%s\n",
                                   program_invocation_short_name, waited, where[0] ? " Its main thread waits in " : "",
                                   where, where[0] ? "." : "");
  const int fd = realStandardError.load();
  if (length > 0) writeWithoutWaiting(fd >= 0 ? fd : STDERR_FILENO, line, std::min<size_t>(size_t(length), sizeof line - 1));
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  kill(getpid(), signal);
  sleep(1);
  _exit(128 + signal);
}

CloseWatchJudge::Look lookAtTheProcess() {
  return CloseWatchReading::take(mainThreadId.load(), mainThreadClock.load(), !saveOutstanding.load());
}

// Watches from a close signal on, until the process ends, a new watch() call forgets it or the
// watch stands down.
void watchClose(unsigned watchedEpoch) {
  const double signalled = seconds(CLOCK_MONOTONIC);
  CloseWatchJudge judge(idleBound.load(), limitBound.load(), lookAtTheProcess());
  while (isWatched(watchedEpoch)) {
    std::this_thread::sleep_for(std::chrono::duration<double>(TICK_SECONDS));
    if (judge.isStuck(lookAtTheProcess()) && isWatched(watchedEpoch))
      endProcess(noticedSignal.load(), seconds(CLOCK_MONOTONIC) - signalled);
  }
}

void run() {
  // A line to a pipe its reader has left fails, rather than ending the process by SIGPIPE.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  for (;;) {
    while (sem_wait(&noticed) != 0) {
    }
    const unsigned watchedEpoch = noticedEpoch.load();
    if (isWatched(watchedEpoch)) watchClose(watchedEpoch);
  }
}
}  // namespace

CloseWatchdog::Handler CloseWatchdog::watch(Handler handler) {
  if (watchingProcess.load() != getpid()) {
    if (const int inherited = realStandardError.exchange(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)); inherited >= 0)
      close(inherited);
    sem_init(&noticed, 0, 0);
    std::thread(run).detach();
    watchingProcess.store(getpid());
  }
  clockid_t clock = CLOCK_MONOTONIC;
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) mainThreadClock.store(clock);
  mainThreadId.store(gettid());
  Phase stoodDown = Phase::STOOD_DOWN;
  phase.compare_exchange_strong(stoodDown, Phase::WATCHING);
  inner.store(handler);
  epoch.fetch_add(1);
  return onSignal;
}

void CloseWatchdog::standDown() {
  Phase watching = Phase::WATCHING;
  if (phase.compare_exchange_strong(watching, Phase::STOOD_DOWN) || watching == Phase::STOOD_DOWN) return;
  for (;;) pause();  // the watch is ending the process
}

void CloseWatchdog::setSaveOutstanding(bool outstanding) { saveOutstanding.store(outstanding); }

void CloseWatchdog::setBoundsForTests(double idleSeconds, double limitSeconds) {
  idleBound.store(idleSeconds);
  limitBound.store(limitSeconds);
}
