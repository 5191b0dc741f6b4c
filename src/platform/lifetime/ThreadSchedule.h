#pragma once
// How the kernel schedules a thread of this process, read from /proc/self/task/<tid>/: its time
// on a processor and its time runnable but waiting for one ("schedstat"), and whether it waits
// for the disk (state D in "stat"). Nothing here allocates: the close watch reads it while a
// stuck main thread may hold the allocator's lock.
#include <sys/types.h>

struct ThreadSchedule {
  double running = 0.0;  // seconds on a processor
  // Seconds on a run queue, runnable but not running: the kernel adds a wait only once the
  // thread is on a processor again, so a thread kept off one shows none meanwhile.
  double waiting = 0.0;
  bool bKnown = false;   // the kernel told both (it keeps no schedstat without CONFIG_SCHED_INFO)

  // The thread's schedstat; unknown when it cannot be read.
  static ThreadSchedule of(pid_t tid);
  // The thread's state letter: 'R' running or runnable, 'D' an uninterruptible (disk) wait, ...;
  // '\0' when it cannot be read.
  static char state(pid_t tid);
  // Running plus waiting, summed over the process's threads but the two given; negative when
  // the threads cannot be listed.
  static double othersDemand(pid_t skip, pid_t alsoSkip);
  // How many of the process's threads but the one given are running or runnable; negative when
  // the threads cannot be listed.
  static int othersRunnable(pid_t skip);

  // "running-ns waiting-ns timeslices\n"; unknown when it is not that.
  static ThreadSchedule parse(const char* schedstat);
  // The state letter of a "stat" line ("1234 (name) S 1 ..."; the name may hold spaces and
  // brackets); '\0' when there is none.
  static char parseState(const char* stat);
};
