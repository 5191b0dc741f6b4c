#include "platform/win32/CloseWatchdog.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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
std::atomic<double> idleBound{CloseWatchdog::IDLE_SECONDS};
std::atomic<double> limitBound{CloseWatchdog::LIMIT_SECONDS};
std::atomic<pid_t> watchingProcess{0};  // a forked child has no watch thread until it starts one
sem_t noticed;
static_assert(std::atomic<Handler>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

constexpr double TICK_SECONDS = 0.1;
// A tick that took much longer than asked was a stop or a starved watch: it counts as one tick.
constexpr double LONGEST_TICK_SECONDS = 0.5;
constexpr double PROGRESS_SECONDS = 0.001;  // processor time that shows the main thread at work

void onSignal(int signal) {
  const int savedErrno = errno;
  noticedSignal.store(signal);
  noticedEpoch.store(epoch.load() + 1);  // 0 stays "none"
  sem_post(&noticed);
  errno = savedErrno;
  if (Handler handler = inner.load()) handler(signal);
}

double seconds(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1.0;
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool isWatched(unsigned watchedEpoch) { return noticedEpoch.load() == watchedEpoch && epoch.load() + 1 == watchedEpoch; }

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

[[noreturn]] void endProcess(int signal, double waited) {
  char where[64];
  readMainThreadWait(where, sizeof where);
  char line[256];
  const int length = std::snprintf(line, sizeof line,
                                   "%s: not closed %.0f s after the close signal (stuck); ending it now.%s%s%s\n",
                                   program_invocation_short_name, waited, where[0] ? " Its main thread waits in " : "",
                                   where, where[0] ? "." : "");
  if (length > 0) (void)!write(STDERR_FILENO, line, std::min<size_t>(size_t(length), sizeof line - 1));
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  kill(getpid(), signal);
  sleep(1);
  _exit(128 + signal);
}

// A main thread that does nothing while the process's other threads work (the GL driver's on a
// loaded machine) waits on them: it is given WAITING_FACTOR times the idle bound.
constexpr double WAITING_FACTOR = 3.0;
constexpr double WORKING_SHARE = 0.05;  // of one processor, used by the other threads meanwhile

bool isStuck(double idle, double othersWork) {
  const double bound = idleBound.load();
  return idle >= bound && (othersWork < WORKING_SHARE * idle || idle >= WAITING_FACTOR * bound);
}

// Watches from a close signal on, until the process ends or a new watch() call forgets it.
void watchClose(unsigned watchedEpoch) {
  const clockid_t clock = mainThreadClock.load();
  double busy = seconds(clock), idle = 0.0, total = 0.0;
  double processAtIdleStart = seconds(CLOCK_PROCESS_CPUTIME_ID);
  double before = seconds(CLOCK_MONOTONIC);
  while (isWatched(watchedEpoch)) {
    std::this_thread::sleep_for(std::chrono::duration<double>(TICK_SECONDS));
    const double now = seconds(CLOCK_MONOTONIC);
    const double tick = std::min(now - before, LONGEST_TICK_SECONDS);
    before = now;
    const double mainTime = seconds(clock);
    const double processTime = seconds(CLOCK_PROCESS_CPUTIME_ID);
    if (mainTime - busy >= PROGRESS_SECONDS) {
      busy = mainTime;
      idle = 0.0;
      processAtIdleStart = processTime;
    } else {
      idle += tick;
    }
    total += tick;
    if (isWatched(watchedEpoch) && (isStuck(idle, processTime - processAtIdleStart) || total >= limitBound.load()))
      endProcess(noticedSignal.load(), total);
  }
}

void run() {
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
    sem_init(&noticed, 0, 0);
    std::thread(run).detach();
    watchingProcess.store(getpid());
  }
  clockid_t clock = CLOCK_MONOTONIC;
  if (pthread_getcpuclockid(pthread_self(), &clock) == 0) mainThreadClock.store(clock);
  mainThreadId.store(gettid());
  inner.store(handler);
  epoch.fetch_add(1);
  return onSignal;
}

void CloseWatchdog::setBoundsForTests(double idleSeconds, double limitSeconds) {
  idleBound.store(idleSeconds);
  limitBound.store(limitSeconds);
}
