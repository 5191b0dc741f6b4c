#pragma once
// The physical clock: seconds since start from the high-resolution counter, calibrated once
// against the millisecond clock, minus the time discarded while the engine does not run.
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

  double getPhysicalTime();
  double getTime() { return getPhysicalTime() - discardedTime; }
  void onQOVmodeChange(int oldMode, int newMode) override;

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

private:
  void start();
  void calibrate(int64_t counter, double elapsed);
  void startDiscarding();
  void stopDiscarding();

  Clock& clock;
};
