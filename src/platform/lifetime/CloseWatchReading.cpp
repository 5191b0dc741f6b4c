/*
 * Fills one look from the kernel's clocks and the main thread's schedule and state; a clock that
 * cannot be read goes into it as -1.
 */
#include "platform/lifetime/CloseWatchReading.h"

#include <unistd.h>

#include "platform/lifetime/ThreadSchedule.h"

double CloseWatchReading::seconds(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1.0;
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Where the kernel keeps no schedstat, the other threads' processor time stands for their demand.
CloseWatchJudge::Look CloseWatchReading::take(pid_t mainThread, clockid_t mainClock, bool bSaved) {
  CloseWatchJudge::Look look;
  look.now = seconds(CLOCK_MONOTONIC);
  look.mainRunning = seconds(mainClock);
  const ThreadSchedule schedule = ThreadSchedule::of(mainThread);
  look.mainWaiting = schedule.waiting;
  const char state = ThreadSchedule::state(mainThread);
  look.bMainRunnable = state == 'R';
  look.bMainWaitsForDisk = state == 'D';
  // A negative value means unknown and leads to the fallback: with 10 s for the process, 6 s for
  // the main thread and 1 s for the calling one, the others get 3 s.
  const double others = schedule.bKnown ? ThreadSchedule::othersDemand(mainThread, gettid()) : -1.0;
  look.othersDemand = others >= 0.0 ? others
                                    : seconds(CLOCK_PROCESS_CPUTIME_ID) - look.mainRunning - seconds(CLOCK_THREAD_CPUTIME_ID);
  look.bSaved = bSaved;
  return look;
}
