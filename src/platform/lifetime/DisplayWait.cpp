#include "platform/lifetime/DisplayWait.h"

#include <time.h>

#include "platform/lifetime/CloseSaver.h"

namespace {
double now() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}
}  // namespace

DisplayWait::DisplayWait() {
  if (!StateLock::isHeldHere()) return;  // no state held, or a wait inside a wait
  CloseSaver::noteDisplayWait(now());  // before the state is free: whoever takes it sees the wait
  released.emplace();
}

DisplayWait::~DisplayWait() {
  if (!released) return;
  released.reset();  // the state is held again
  CloseSaver::noteDisplayWait(0.0);
  if (CloseSaver::isSavedElsewhere()) CloseSaver::endInstead();
}
