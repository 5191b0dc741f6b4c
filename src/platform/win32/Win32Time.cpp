/*
 * Derives millisecond ticks and the performance counter from one monotonic nanosecond clock, which
 * setting the system time does not move.
 */
#include "platform/win32/Win32Time.h"

#include <time.h>

namespace {
int64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

uint32_t timeGetTime() { return uint32_t(monotonicNanoseconds() / 1000000); }

bool QueryPerformanceCounter(int64_t* count) {
  *count = monotonicNanoseconds();
  return true;
}

bool QueryPerformanceFrequency(int64_t* frequency) {
  *frequency = 1000000000;
  return true;
}

void Sleep(uint32_t milliseconds) {
  timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
  // A signal ends nanosleep early with the remainder written back to ts, so looping sleeps only
  // what is left.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
