/*
 * Keeps the engine's clock by layering corrections over a raw counter. start() picks the time
 * source and records its origins, getPhysicalTime() turns counts into seconds and corrects the
 * rate once, and getTime() subtracts discardedTime. Two paths feed discardedTime: mode changes,
 * which bracket a pause, and discardStall(), which looks at the gap between readings. Both use
 * lastReading, so a pause is not taken off a second time as a stall.
 */
#include "engine/TimeKeeper.h"

#include <atomic>
#include <cmath>

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Timer.h"

QOV_IMPLEMENT_CLASS(TimeKeeper, void, "TimeKeeper");

bool TimeKeeper::Clock::queryPerformanceFrequency(int64_t* frequency) {
  return QueryPerformanceFrequency(frequency);
}
bool TimeKeeper::Clock::queryPerformanceCounter(int64_t* count) { return QueryPerformanceCounter(count); }
// The leading :: reaches the platform function; without it the name would resolve to this member,
// which would call itself without end.
uint32_t TimeKeeper::Clock::timeGetTime() { return ::timeGetTime(); }
void TimeKeeper::Clock::sleep(uint32_t milliseconds) { Sleep(milliseconds); }

namespace {
// One clock, created on first use and shared by the time keepers that are constructed without a
// clock of their own.
TimeKeeper::Clock& systemClock() {
  static TimeKeeper::Clock clock;
  return clock;
}
}  // namespace

TimeKeeper::TimeKeeper() : clock(systemClock()) { start(); }

TimeKeeper::TimeKeeper(Clock& clock) : clock(clock) { start(); }

void TimeKeeper::start() {
  const char* method = "TimeKeeper::TimeKeeper";
  qovLog(method, "Starting...");
  TIMECAPS caps{};
  timeGetDevCaps(&caps, sizeof(caps));
  qovLog(method, "Multimedia timer granularity: wPeriodMin=%d", int(caps.wPeriodMin));
  qovLog(method, "Multimedia timer granularity: wPeriodMax=%d", int(caps.wPeriodMax));
  // At least 1 ms, then capped by wPeriodMax: a device range of 0 to 16 gives 1. The value is kept
  // because timeEndPeriod must be given the same period as timeBeginPeriod.
  granularity = int32_t(std::min<uint32_t>(std::max<uint32_t>(caps.wPeriodMin, 1), caps.wPeriodMax));
  timeBeginPeriod(UINT(granularity));
  qovLog(method, "Using a timer granularity of %d ms.", granularity);
  // A frequency of zero counts as failure too, since it is the divisor below. bHighResolution then
  // stays false and readings come from the millisecond clock.
  if (!clock.queryPerformanceFrequency(&counterFrequency) || counterFrequency == 0) {
    counterFrequency = 0;
    qovLog(method, "QueryPerformanceFrequency failed (no high-performance counter available).");
  } else {
    qovLog(method, "Created high performance counter, %lld Hz.", (long long)counterFrequency);
    bHighResolution = true;
    secondsPerCount = 1.0 / double(counterFrequency);
    clock.queryPerformanceCounter(&counterStart);
  }
  clock.sleep(1);
  // The requested millisecond is added beforehand, so the log shows only the overshoot: a sleep
  // that lasts 1.9 ms is reported as 0.9 ms.
  double t = getTime() + 0.001;
  clock.sleep(1);
  qovLog(method, "Sleep() accuracy: %.3lf ms.", (getTime() - t) * 1000.0);
  tickOrigin = clock.timeGetTime();
  qovLog(method, "getTickCount() origin: %lu.", (unsigned long)tickOrigin);
  qovLog(method, "Started.");
}

TimeKeeper::~TimeKeeper() { timeEndPeriod(UINT(granularity)); }

double TimeKeeper::getPhysicalTime() {
  if (!bHighResolution) return clock.timeGetTime() / 1000.0;
  int64_t counter = 0;
  clock.queryPerformanceCounter(&counter);
  // The subtraction is done in integers, so a large counter value loses no precision before the
  // conversion to double.
  double elapsed = double(counter - counterStart) * secondsPerCount;
  // A counter that steps backwards repeats the last reading, so time never decreases here.
  if (elapsed < lastPhysicalTime) elapsed = lastPhysicalTime;
  lastPhysicalTime = elapsed;
  if (elapsed > 10.0 && !bCalibrated) calibrate(counter, elapsed);
  return elapsed;
}

double TimeKeeper::getTime() {
  const double physical = getPhysicalTime();
  if (bWatchingStalls && !bDiscarding) discardStall(physical);
  return physical - discardedTime;
}

void TimeKeeper::watchStalls() {
  if (bWatchingStalls) return;
  bWatchingStalls = true;
  // Counting starts from now; otherwise the time before the first watched frame, such as loading,
  // would look like one long stall.
  lastReading = getPhysicalTime();
}

namespace {
std::atomic<double> stalledTotal{0.0};
}  // namespace

double TimeKeeper::stalledSeconds() { return stalledTotal.load(); }

void TimeKeeper::discardStall(double physical) {
  const double gap = physical - lastReading;
  lastReading = physical;
  // With a frame period of 0.02 s the bound is 0.52 s: a gap of 3.0 s advances the clock by 0.52 s
  // and discards 2.48 s.
  const double bound = STALL_BOUND + (qov ? qov->timer.period : 0.0);
  if (gap <= bound) return;
  discardedTime += gap - bound;
  stalledTotal.store(stalledTotal.load() + (gap - bound));
  qovLog("TimeKeeper::getTime", "The engine stood still for %.3lf s; discarded time is now %.3lf.", gap,
         discardedTime);
}

void TimeKeeper::calibrate(int64_t counter, double elapsed) {
  const char* method = "TimeKeeper::getPhysicalTime";
  qovLog(method, "Calibrating timerPeriod...");
  // Unsigned subtraction gives the right difference even when the millisecond clock wraps past
  // 2^32 in between.
  double mm = uint32_t(clock.timeGetTime() - tickOrigin) / 1000.0;
  qovLog(method, "timeGetTime() delta: %.9lf", mm);
  qovLog(method, "QueryPerformanceCounter() delta: %.9lf", elapsed);
  double drift = (elapsed - mm) / mm;
  qovLog(method, "QueryPerformanceCounter() drift: %.9lf%%", drift * 100.0);
  if (std::fabs(drift) > 0.02) {
    qovLog(method, "WARNING: Skew is too great. Calibrating...");
    auto countDrift = int64_t(drift * elapsed * double(counterFrequency));
    qovLog(method, "HPCdrift: %lld", (long long)countDrift);
    double factor = mm / elapsed;
    qovLog(method, "Period scaling factor: %.6lf", factor);
    // Changes the rate without a jump in the current reading. With 11 s counted against 10 s real,
    // drift is 0.1 and the factor 10/11; moving the start back by 1.1 s of counts gives 12.1 *
    // 10/11 = 11 s again, and later counts run at the corrected rate.
    secondsPerCount *= factor;
    counterStart -= countDrift;
    qovLog(method, "QueryPerformanceCounter() delta (after adjustment): %.9lf",
           double(counter - counterStart) * secondsPerCount);
  }
  bCalibrated = true;
}

void TimeKeeper::onQOVmodeChange(int oldMode, int newMode) {
  bool tickWhilePaused = qov && qov->bTickWhilePaused;
  // Only a step between this mode and the one numbered just below it starts or stops discarding;
  // other changes leave the clock alone.
  int running = tickWhilePaused ? Qov::MODE_PAUSED : Qov::MODE_OK;
  if (oldMode == running && newMode == running - 1)
    startDiscarding();
  else if (oldMode == running - 1 && newMode == running)
    stopDiscarding();
}

void TimeKeeper::startDiscarding() {
  bDiscarding = true;
  discardStart = getPhysicalTime();
  qovLog("TimeKeeper::onQOVmodeChange", "Starting to discard time at %.3lf.", discardStart);
}

void TimeKeeper::stopDiscarding() {
  bDiscarding = false;
  // Moving lastReading up to the end of the pause keeps the next getTime() from seeing the pause
  // as a stall.
  lastReading = getPhysicalTime();
  discardedTime += lastReading - discardStart;
  qovLog("TimeKeeper::onQOVmodeChange", "Discarded time is now %.3lf.", discardedTime);
}
