#include "engine/StateBase.h"

#include <gtest/gtest.h>

namespace {

struct CountingState : StateBase {
  void onStateChanged() override {
    ++changes;
    stateSeen = state;
  }
  int changes = 0;
  int stateSeen = -1;
};

}  // namespace

TEST(StateBaseTest, StartsSettledAtZero) {
  CountingState s;
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.timeInState, 0.0);
  EXPECT_EQ(s.stateLeft, 0.0);
  EXPECT_EQ(s.stateGoto, 0);
  s.tick(0.0, 0.25);
  EXPECT_EQ(s.timeInState, 0.25);
  EXPECT_EQ(s.changes, 0);
}

TEST(StateBaseTest, ImmediateChange) {
  for (double delay : {0.0, -1.0}) {  // a negative delay acts like 0
    CountingState s;
    s.timeInState = 3.0;
    s.setState(4, delay, false);
    EXPECT_EQ(s.state, 4);
    EXPECT_EQ(s.stateGoto, 4);
    EXPECT_EQ(s.timeInState, 0.0);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.stateSeen, 4);  // the handler sees the new state
  }
}

TEST(StateBaseTest, DelayedChangeCompletesOverTicks) {
  CountingState s;
  s.setState(2, 1.5, false);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.changes, 0);
  s.tick(10.0, 1.0);
  EXPECT_EQ(s.state, 0);
  EXPECT_DOUBLE_EQ(s.stateLeft, 0.5);
  EXPECT_DOUBLE_EQ(s.timeInState, 1.0);
  s.tick(11.0, 1.0);
  EXPECT_EQ(s.state, 2);
  EXPECT_EQ(s.timeInState, 0.0);  // the overshoot is dropped
  EXPECT_EQ(s.changes, 1);
  EXPECT_LE(s.stateLeft, 0.0);
  s.tick(12.0, 1.0);  // nothing pending any more
  EXPECT_EQ(s.changes, 1);
  EXPECT_DOUBLE_EQ(s.timeInState, 1.0);
}

TEST(StateBaseTest, RepeatedRequestIsIgnoredUnlessForced) {
  CountingState s;
  s.setState(5, 0.0, false);
  s.state = 1;  // state differs, but 5 was the last request
  s.tick(0.0, 0.5);
  s.setState(5, 0.0, false);
  EXPECT_EQ(s.state, 1);
  EXPECT_EQ(s.changes, 1);
  EXPECT_DOUBLE_EQ(s.timeInState, 0.5);

  s.setState(5, 0.0, true);
  EXPECT_EQ(s.state, 5);
  EXPECT_EQ(s.timeInState, 0.0);
  EXPECT_EQ(s.changes, 2);
}

TEST(StateBaseTest, PendingRequest) {
  CountingState s;
  s.setState(3, 2.0, false);
  s.setState(3, 0.0, false);  // the same state while pending: ignored, still pending
  EXPECT_EQ(s.state, 0);
  EXPECT_DOUBLE_EQ(s.stateLeft, 2.0);

  s.setState(7, 0.5, false);  // another state replaces the pending one
  s.tick(0.0, 0.5);
  EXPECT_EQ(s.state, 7);
  EXPECT_EQ(s.changes, 1);
}
