#include "platform/win32/CloseWatchJudge.h"

#include <gtest/gtest.h>

namespace {
constexpr double kIdle = 4.0, kLimit = 15.0;
constexpr double kNever = -1.0;

// What changes between two looks at the process: the time between them, the main thread's
// processor time and run-queue time, the other threads' demand, and whether the main thread is
// in an uninterruptible (disk) wait at the look.
struct Step {
  double seconds, running, waiting, others;
  bool bDisk;
};

// Looks at the process step by step from a close signal on, the save on disk from savedAt on;
// the time of the first look at which the judge finds it stuck, or kNever within the horizon.
double stuckAt(const Step& step, double savedAt = 0.0, double horizon = 600.0) {
  CloseWatchJudge::Look look;
  look.bSaved = savedAt <= 0.0;
  CloseWatchJudge judge(kIdle, kLimit, look);
  while (look.now < horizon) {
    look.now += step.seconds;
    look.mainRunning += step.running;
    look.mainWaiting += step.waiting;
    look.othersDemand += step.others;
    look.bMainWaitsForDisk = step.bDisk;
    look.bSaved = look.now >= savedAt;
    if (judge.isStuck(look)) return look.now;
  }
  return kNever;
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
      {"idle", {0.1, 0.0, 0.0, 0.0, false}, kIdle},
      {"idle while the others barely work", {0.1, 0.0, 0.0, 0.001, false}, kIdle},
      {"idle while the others work", {0.1, 0.0, 0.0, 0.05, false}, 3 * kIdle},
      {"waiting for a processor (starved)", {0.1, 0.0002, 0.0998, 0.0, false}, kNever},
      {"waiting for the disk", {0.1, 0.0, 0.0, 0.0, true}, kNever},
      {"working", {0.1, 0.1, 0.0, 0.0, false}, kLimit},
      {"working on a loaded machine", {0.1, 0.05, 0.05, 0.0, false}, 2 * kLimit},
      {"making slow progress", {0.1, 0.0003, 0.0, 0.0, false}, kLimit},
      {"looked at seldom (stopped, or the watch starved)", {10.0, 0.0, 0.0, 0.0, false}, 80.0},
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
      {"idle", {0.1, 0.0, 0.0, 0.0, false}, kSavedAt + kIdle},
      {"working", {0.1, 0.1, 0.0, 0.0, false}, kSavedAt + kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(stuckAt(c.step, kSavedAt), c.stuckAt, c.step.seconds * 1.01);
    EXPECT_EQ(stuckAt(c.step, 1e9, 1000.0), kNever) << "never saved";
  }
}
