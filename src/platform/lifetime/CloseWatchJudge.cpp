#include "platform/lifetime/CloseWatchJudge.h"

#include <algorithm>

namespace {
// Processor time that shows the main thread at work, and run-queue time in a tick that shows it
// waiting for a processor.
constexpr double PROGRESS_SECONDS = 0.001;
// A main thread that does nothing while the process's other threads work (the GL driver's on a
// loaded machine) waits on them: it is given WAITING_FACTOR times the idle bound.
constexpr double WAITING_FACTOR = 3.0;
constexpr double WORKING_SHARE = 0.05;  // of one processor, used or wanted by the other threads meanwhile
}  // namespace

CloseWatchJudge::CloseWatchJudge(double idleSeconds, double limitSeconds, const Look& first)
    : idleBound(idleSeconds),
      limitBound(limitSeconds),
      last(first),
      progressMark(first.mainRunning),
      othersAtIdleStart(first.othersDemand) {}

bool CloseWatchJudge::isIdleTooLong(double othersWork) const {
  return idle >= idleBound && (othersWork < WORKING_SHARE * idle || idle >= WAITING_FACTOR * idleBound);
}

bool CloseWatchJudge::isStuck(const Look& look) {
  const double elapsed = look.now - last.now;
  double waitedForProcessor = look.mainWaiting - last.mainWaiting;
  if (look.bMainRunnable) waitedForProcessor = std::max(waitedForProcessor, elapsed - (look.mainRunning - last.mainRunning));
  const bool bWaitsForProcessor = look.bMainRunnable || waitedForProcessor >= PROGRESS_SECONDS;
  const bool bWorks = look.mainRunning - progressMark >= PROGRESS_SECONDS || bWaitsForProcessor || look.bMainWaitsForDisk;
  last = look;
  if (bWorks || !look.bSaved) {
    progressMark = look.mainRunning;
    othersAtIdleStart = look.othersDemand;
    idle = 0.0;
  } else {
    idle += std::min(elapsed, LONGEST_TICK_SECONDS);
  }
  if (!look.bSaved) return false;
  if (!look.bMainWaitsForDisk) limitTime += std::clamp(elapsed - waitedForProcessor, 0.0, LONGEST_TICK_SECONDS);
  return isIdleTooLong(look.othersDemand - othersAtIdleStart) || limitTime >= limitBound;
}
