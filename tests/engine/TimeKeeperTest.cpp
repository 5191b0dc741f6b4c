#include "engine/TimeKeeper.h"

#include <gtest/gtest.h>

#include "engine/Qov.h"
#include "platform/win32/Win32Timer.h"

namespace {
// Counter and millisecond clock under the test's control.
class FakeClock : public TimeKeeper::Clock {
public:
  bool queryPerformanceFrequency(int64_t* f) override {
    *f = frequency;
    return frequency != 0;
  }
  bool queryPerformanceCounter(int64_t* c) override {
    *c = counter;
    return true;
  }
  uint32_t timeGetTime() override { return ticks; }
  void sleep(uint32_t) override {}

  // Both clocks advance; the counter by `counterSeconds`, the millisecond clock by `tickSeconds`.
  void advance(double counterSeconds, double tickSeconds) {
    counter += int64_t(counterSeconds * double(frequency));
    ticks += uint32_t(tickSeconds * 1000.0 + 0.5);
  }

  int64_t frequency = 1000000;
  int64_t counter = 5000000;
  uint32_t ticks = 100000;
};

class TimeKeeperTest : public ::testing::Test {
protected:
  FakeClock clock;
};
}  // namespace

TEST_F(TimeKeeperTest, StartsAtZeroAndBalancesThePeriodRequest) {
  int before = timePeriodRequestsForTests();
  {
    TimeKeeper keeper(clock);
    EXPECT_TRUE(keeper.bHighResolution);
    EXPECT_EQ(keeper.granularity, 1);
    EXPECT_EQ(keeper.tickOrigin, 100000u);
    EXPECT_DOUBLE_EQ(keeper.getTime(), 0.0);
    clock.advance(1.5, 1.5);
    EXPECT_DOUBLE_EQ(keeper.getTime(), 1.5);
    EXPECT_EQ(timePeriodRequestsForTests(), before + 1);
  }
  EXPECT_EQ(timePeriodRequestsForTests(), before);
}

TEST_F(TimeKeeperTest, CalibratesOnceOnTheFirstReadingAboveTenSeconds) {
  TimeKeeper keeper(clock);
  clock.advance(10.0, 9.0);
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 10.0);
  EXPECT_FALSE(keeper.bCalibrated);
  clock.advance(0.001, 0.0);
  keeper.getPhysicalTime();
  EXPECT_TRUE(keeper.bCalibrated);
  double scaleAfterFirst = keeper.secondsPerCount;
  clock.advance(5.0, 1.0);
  keeper.getPhysicalTime();
  EXPECT_DOUBLE_EQ(keeper.secondsPerCount, scaleAfterFirst);  // never again
}

TEST_F(TimeKeeperTest, CorrectsOnlyDriftAboveTwoPercent) {
  struct Case {
    double counterSeconds, tickSeconds;
    bool bCorrected;
  };
  const Case cases[] = {{10.2, 10.0, false}, {10.21, 10.0, true}, {10.2, 10.45, true}, {10.1, 10.0, false}};
  for (const Case& c : cases) {
    FakeClock local;
    TimeKeeper keeper(local);
    double scale = keeper.secondsPerCount;
    local.advance(c.counterSeconds, c.tickSeconds);
    double atCalibration = keeper.getPhysicalTime();
    EXPECT_NEAR(atCalibration, c.counterSeconds, 1e-9);
    EXPECT_EQ(keeper.secondsPerCount != scale, c.bCorrected) << c.counterSeconds;
    // No jump at the correction; afterwards the clock runs at the millisecond clock's rate.
    EXPECT_NEAR(keeper.getPhysicalTime(), atCalibration, 1e-6);
    local.advance(c.counterSeconds / c.tickSeconds, 1.0);
    double expectedStep = c.bCorrected ? 1.0 : c.counterSeconds / c.tickSeconds;
    EXPECT_NEAR(keeper.getPhysicalTime() - atCalibration, expectedStep, 1e-5) << c.counterSeconds;
  }
}

TEST_F(TimeKeeperTest, MillisecondClockWrapStillGivesTheTrueDelta) {
  clock.ticks = 0xFFFFF000u;  // wraps 4.096 s after the origin
  TimeKeeper keeper(clock);
  double scale = keeper.secondsPerCount;
  clock.advance(10.5, 10.5);
  EXPECT_LT(clock.ticks, 0xFFFFF000u);
  keeper.getPhysicalTime();
  EXPECT_TRUE(keeper.bCalibrated);
  EXPECT_DOUBLE_EQ(keeper.secondsPerCount, scale);  // no drift seen, nothing corrected
}

TEST_F(TimeKeeperTest, CounterSteppingBackHoldsTheLastValue) {
  TimeKeeper keeper(clock);
  clock.advance(2.0, 2.0);
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 2.0);
  clock.counter -= 1500000;
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 2.0);
  clock.advance(1.0, 1.0);
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 2.0);  // still behind the held value
  clock.advance(1.0, 1.0);
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 2.5);
}

TEST_F(TimeKeeperTest, WithoutCounterUsesTheMillisecondClock) {
  clock.frequency = 0;
  TimeKeeper keeper(clock);
  EXPECT_FALSE(keeper.bHighResolution);
  clock.ticks = 123456;
  EXPECT_DOUBLE_EQ(keeper.getPhysicalTime(), 123.456);
}

TEST_F(TimeKeeperTest, PauseTimeIsDiscardedExactlyOnce) {
  Qov engine{Qov::Bare{}};
  TimeKeeper keeper(clock);
  clock.advance(3.0, 3.0);
  keeper.onQOVmodeChange(Qov::MODE_OK, Qov::MODE_PAUSED);
  double atPause = keeper.getTime();
  clock.advance(30.0, 30.0);
  keeper.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_FROZEN);  // not a running step
  keeper.onQOVmodeChange(Qov::MODE_FROZEN, Qov::MODE_PAUSED);
  keeper.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_OK);
  EXPECT_NEAR(keeper.discardedTime, 30.0, 1e-9);
  EXPECT_NEAR(keeper.getTime(), atPause, 1e-9);
  clock.advance(1.0, 1.0);
  EXPECT_NEAR(keeper.getTime(), atPause + 1.0, 1e-9);
}

TEST_F(TimeKeeperTest, TickingWhilePausedDiscardsOnlyFrozenTime) {
  Qov engine{Qov::Bare{}};
  engine.bTickWhilePaused = true;
  TimeKeeper keeper(clock);
  keeper.onQOVmodeChange(Qov::MODE_OK, Qov::MODE_PAUSED);
  clock.advance(5.0, 5.0);
  EXPECT_DOUBLE_EQ(keeper.getTime(), 5.0);
  keeper.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_FROZEN);
  clock.advance(2.0, 2.0);
  keeper.onQOVmodeChange(Qov::MODE_FROZEN, Qov::MODE_PAUSED);
  EXPECT_NEAR(keeper.discardedTime, 2.0, 1e-9);
  EXPECT_NEAR(keeper.getTime(), 5.0, 1e-9);
}

// Once the frame loop runs, a gap between two readings beyond the bound (a stopped process) is
// discarded down to the bound, in one place and once; short gaps and an unwatched clock (before
// the loop starts, and every hand-moved test clock) keep their whole time.
TEST_F(TimeKeeperTest, StalledFrameLoopCountsOnlyTheBound) {
  Qov engine{Qov::Bare{}};
  engine.timer.period = 0.001;
  const double bound = TimeKeeper::STALL_BOUND + engine.timer.period;
  const struct Case {
    bool bWatched;
    double gap, counted;
  } cases[] = {{false, 10.0, 10.0}, {true, 10.0, bound}, {true, bound, bound}, {true, 0.3, 0.3}};
  for (const Case& c : cases) {
    FakeClock local;
    TimeKeeper keeper(local);
    if (c.bWatched) keeper.watchStalls();
    local.advance(0.1, 0.1);
    const double before = keeper.getTime();
    local.advance(c.gap, c.gap);
    EXPECT_NEAR(keeper.getTime() - before, c.counted, 1e-6) << c.gap << (c.bWatched ? " watched" : "");
    EXPECT_NEAR(keeper.discardedTime, c.gap - c.counted, 1e-6) << c.gap;
    // The clock runs on at its own rate after the stall.
    const double after = keeper.getTime();
    for (int i = 0; i < 20; ++i) {
      local.advance(0.05, 0.05);
      keeper.getTime();
    }
    EXPECT_NEAR(keeper.getTime() - after, 1.0, 1e-6) << c.gap;
  }
}

// A pause is discarded by the mode change alone: the watch neither counts it again nor counts the
// first reading after it as a stall.
TEST_F(TimeKeeperTest, StallWatchDoesNotDiscardAPauseTwice) {
  Qov engine{Qov::Bare{}};
  TimeKeeper keeper(clock);
  keeper.watchStalls();
  clock.advance(0.2, 0.2);
  keeper.onQOVmodeChange(Qov::MODE_OK, Qov::MODE_PAUSED);
  const double atPause = keeper.getTime();
  for (int i = 0; i < 3; ++i) {
    clock.advance(10.0, 10.0);
    keeper.getTime();  // read while paused, as the paused frames' log lines do
  }
  keeper.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_OK);
  EXPECT_NEAR(keeper.discardedTime, 30.0, 1e-6);
  EXPECT_NEAR(keeper.getTime(), atPause, 1e-6);
  clock.advance(0.1, 0.1);
  EXPECT_NEAR(keeper.getTime(), atPause + 0.1, 1e-6);
}
