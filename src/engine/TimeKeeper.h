#pragma once
// The physical clock: seconds since start from the high-resolution counter, calibrated once
// against the millisecond clock, minus the time discarded while the engine does not run: the
// pauses outside the running mode, and the stalls of a running frame loop (a stopped, suspended
// or starved process), so that time-outs count only time in which the program ran.
#include <cstdint>

#include "engine/QovBase.h"

class TimeKeeper : public QovBase {
  QOV_DECLARE_CLASS(TimeKeeper)
public:
  // The clocks read by the time keeper; tests pass their own.
  class Clock {
  public:
    virtual ~Clock() = default;
    virtual bool queryPerformanceFrequency(int64_t* frequency);
    virtual bool queryPerformanceCounter(int64_t* count);
    virtual uint32_t timeGetTime();
    virtual void sleep(uint32_t milliseconds);
  };

  TimeKeeper();
  // The clock must outlive the time keeper.
  explicit TimeKeeper(Clock& clock);
  ~TimeKeeper() override;

  // A running frame loop reads the clock several times a frame. A longer gap between two
  // readings counts only up to STALL_BOUND beyond the frame period; the rest is discarded.
  static constexpr double STALL_BOUND = 0.5;

  double getPhysicalTime();
  double getTime();
  void onQOVmodeChange(int oldMode, int newMode) override;
  // Called by the frame loop every frame: from the first call on, stalls are discarded.
  void watchStalls();
  // The seconds of every stall discarded so far by any time keeper of the process: the time in
  // which the program did not run (stopped, suspended or starved), which play time leaves out.
  static double stalledSeconds();

  int64_t counterStart = 0;
  int64_t counterFrequency = 0;
  double secondsPerCount = 0.0;
  bool bHighResolution = false;
  int32_t granularity = 0;
  double discardStart = 0.0;
  double discardedTime = 0.0;
  double lastPhysicalTime = 0.0;
  uint32_t tickOrigin = 0;
  bool bCalibrated = false;
  bool bWatchingStalls = false;
  bool bDiscarding = false;
  double lastReading = 0.0;  // physical time of the last reading while stalls are watched

private:
  void start();
  void calibrate(int64_t counter, double elapsed);
  void startDiscarding();
  void stopDiscarding();
  void discardStall(double physical);

  Clock& clock;
};
