#pragma once
// Tells from successive looks at a process whose close was asked for whether it is stuck. It
// never is before the close's save is on disk. From then on it is stuck once its main thread has
// made no progress for the idle bound while the other threads did not work either (three times
// as long when they did: the main thread waits on them), or once the main thread has had the
// limit's time without finishing. A main thread that waits for a processor or for the disk is
// working, and time in which it waits so counts towards neither bound: one runnable at a look
// waited for a processor whatever part of the time since the look before it did not run (the
// kernel tells a run-queue wait only once the thread runs again). A look that comes long
// after the one before (the process was stopped, or the watch itself starved) counts as one
// tick's time.
class CloseWatchJudge {
public:
  struct Look {
    double now = 0.0;          // seconds on a monotonic clock
    double mainRunning = 0.0;  // the main thread's processor time
    double mainWaiting = 0.0;  // its time runnable but waiting for a processor, as the kernel told it
    bool bMainRunnable = false;      // running or waiting for a processor (state R)
    bool bMainWaitsForDisk = false;  // state D
    double othersDemand = 0.0;  // the other threads' processor time plus their waits for one
    bool bSaved = false;        // the close's save is on disk (or nothing waits to be saved)
  };

  static constexpr double LONGEST_TICK_SECONDS = 0.5;

  CloseWatchJudge(double idleSeconds, double limitSeconds, const Look& first);
  // True when the process is stuck as of this look.
  bool isStuck(const Look& look);

private:
  bool isIdleTooLong(double othersWork) const;

  double idleBound, limitBound;
  Look last;
  double progressMark;      // the main thread's processor time when it last made progress
  double othersAtIdleStart;
  double idle = 0.0;
  double limitTime = 0.0;
};
