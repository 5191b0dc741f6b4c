#include "platform/lifetime/CloseWatchJudge.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
constexpr double kIdle = 4.0, kLimit = 15.0;
constexpr double kNever = -1.0;

// What changes between two looks at the process: the time between them, the main thread's
// processor time and run-queue time (as the kernel tells it: only once the thread runs again),
// the other threads' demand, and the main thread's state at the look ('S' asleep, 'R' runnable,
// 'D' in an uninterruptible (disk) wait).
struct Step {
  double seconds, running, waiting, others;
  char state;
};

// A step taken until the time given.
struct Phase {
  double until;
  Step step;
};

// Looks at the process phase by phase, step by step, from a close signal on, the save on disk
// from savedAt on; the time of the first look at which the judge finds it stuck, or kNever
// within the horizon. The last phase lasts to the horizon.
double stuckAt(std::initializer_list<Phase> phases, double savedAt = 0.0, double horizon = 600.0) {
  CloseWatchJudge::Look look;
  look.bSaved = savedAt <= 0.0;
  CloseWatchJudge judge(kIdle, kLimit, look);
  const Phase* phase = phases.begin();
  while (look.now < horizon) {
    if (look.now >= phase->until && phase + 1 != phases.end()) ++phase;
    const Step& step = phase->step;
    look.now += step.seconds;
    look.mainRunning += step.running;
    look.mainWaiting += step.waiting;
    look.othersDemand += step.others;
    look.bMainRunnable = step.state == 'R';
    look.bMainWaitsForDisk = step.state == 'D';
    look.bSaved = look.now >= savedAt;
    if (judge.isStuck(look)) return look.now;
  }
  return kNever;
}

double stuckAt(const Step& step, double savedAt = 0.0, double horizon = 600.0) {
  return stuckAt({{horizon, step}}, savedAt, horizon);
}
}  // namespace

// After the save, a main thread is stuck once it made no progress for the idle bound (three
// times as long while the other threads work or wait to work), or once it has run the limit's
// time without finishing. One that waits for a processor or for the disk is never stuck, and
// the time it waits so counts towards neither bound.
TEST(CloseWatchJudgeTest, AMainThreadThatWaitsForTheProcessorOrTheDiskIsNeverStuck) {
  const struct Case {
    const char* what;
    Step step;
    double stuckAt;
  } cases[] = {
      {"idle", {0.1, 0.0, 0.0, 0.0, 'S'}, kIdle},
      {"idle while the others barely work", {0.1, 0.0, 0.0, 0.001, 'S'}, kIdle},
      {"idle while the others work", {0.1, 0.0, 0.0, 0.05, 'S'}, 3 * kIdle},
      {"waiting for a processor, told after each short turn on one", {0.1, 0.00001, 0.09999, 0.0, 'S'}, kNever},
      {"runnable, kept off the processor (no wait told yet)", {0.1, 0.0, 0.0, 0.0, 'R'}, kNever},
      {"runnable, kept off the processor and looked at seldom", {2.0, 0.0, 0.0, 0.0, 'R'}, kNever},
      {"waiting for the disk", {0.1, 0.0, 0.0, 0.0, 'D'}, kNever},
      {"working", {0.1, 0.1, 0.0, 0.0, 'R'}, kLimit},
      {"working on a loaded machine", {0.1, 0.05, 0.05, 0.0, 'S'}, 2 * kLimit},
      {"working on a loaded machine, its waits not told yet", {0.1, 0.05, 0.0, 0.0, 'R'}, 2 * kLimit},
      {"making slow progress", {0.1, 0.0003, 0.0, 0.0, 'S'}, kLimit},
      {"looked at seldom (stopped, or the watch starved)", {10.0, 0.0, 0.0, 0.0, 'S'}, 80.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double at = stuckAt(c.step);
    if (c.stuckAt == kNever)
      EXPECT_EQ(at, kNever);
    else
      EXPECT_NEAR(at, c.stuckAt, c.step.seconds * 1.01);
  }
}

// Before the close's save is on disk nothing is stuck, however long it takes; the bounds count
// from the save on.
TEST(CloseWatchJudgeTest, NothingIsStuckBeforeTheSave) {
  constexpr double kSavedAt = 100.0;
  const struct Case {
    const char* what;
    Step step;
    double stuckAt;
  } cases[] = {
      {"idle", {0.1, 0.0, 0.0, 0.0, 'S'}, kSavedAt + kIdle},
      {"working", {0.1, 0.1, 0.0, 0.0, 'R'}, kSavedAt + kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(stuckAt(c.step, kSavedAt), c.stuckAt, c.step.seconds * 1.01);
    EXPECT_EQ(stuckAt(c.step, 1e9, 1000.0), kNever) << "never saved";
  }
}

// Time in which the main thread waits for a processor or the disk counts towards neither bound:
// after 10 s of such waits, a main thread that does nothing is stuck once the idle bound has
// passed, and one that works once it has worked the limit's time.
TEST(CloseWatchJudgeTest, WaitsForTheProcessorOrTheDiskCountTowardsNeitherBound) {
  constexpr double kWaited = 10.0;
  const Step asleep{0.1, 0.0, 0.0, 0.0, 'S'}, working{0.1, 0.1, 0.0, 0.0, 'R'};
  const struct Case {
    const char* what;
    Step waiting;
  } cases[] = {
      {"runnable, kept off the processor (no wait told yet)", {0.1, 0.0, 0.0, 0.0, 'R'}},
      {"waiting for a processor, told after each short turn on one", {0.1, 0.00001, 0.09999, 0.0, 'S'}},
      {"waiting for the disk", {0.1, 0.0, 0.0, 0.0, 'D'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Within two looks: one may end each phase.
    EXPECT_NEAR(stuckAt({{kWaited, c.waiting}, {600.0, asleep}}), kWaited + kIdle, 0.25);
    EXPECT_NEAR(stuckAt({{kWaited, c.waiting}, {600.0, working}}), kWaited + kLimit, 0.25);
  }
}
