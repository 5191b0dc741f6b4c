#pragma once
// What the close watch sees of the process at one moment, as the kernel tells it: the main
// thread's processor time, its waits for a processor, its state, and the other threads' demand.
// Nothing here allocates: the watch reads it while a stuck main thread may hold the allocator's
// lock.
#include <sys/types.h>
#include <time.h>

#include "platform/lifetime/CloseWatchJudge.h"

class CloseWatchReading {
public:
  // The look at `mainThread`, whose processor clock is `mainClock`; the calling thread (the
  // watch's own) counts as none of the others. `bSaved` is passed on.
  static CloseWatchJudge::Look take(pid_t mainThread, clockid_t mainClock, bool bSaved);
  // The clock's time in seconds; negative when it cannot be read.
  static double seconds(clockid_t clock);
};
