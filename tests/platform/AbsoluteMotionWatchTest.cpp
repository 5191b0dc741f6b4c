/*
 * Checks how a pointer motion is judged to be a relative step or a placement at an absolute
 * position, by comparing it with the raw motion seen before it.
 */
#include "platform/dinput8/AbsoluteMotionWatch.h"

#include <gtest/gtest.h>

namespace {
using RawStep = AbsoluteMotionWatch::RawStep;

RawStep step(unsigned long time, double x, double y, bool bDeviceAbsolute = false) {
  RawStep raw;
  raw.bSeen = true;
  raw.time = time;
  raw.bDeviceAbsolute = bDeviceAbsolute;
  raw.bHasX = raw.bHasY = true;
  raw.x = x;
  raw.y = y;
  return raw;
}
}  // namespace

// What a core motion to (300, 200) at time 50 was, after the raw motion before it.
TEST(AbsoluteMotionWatchTest, TellsPlacementsFromSteps) {
  // The x value equals the target's 300, but without a y value one matching axis is not enough to
  // call it a placement.
  RawStep onlyX = step(50, 300, 0);
  onlyX.bHasY = false;
  // Raw values of 300.2 and 199.8 still match (300, 200), so the comparison allows for fractions.
  // A raw motion at time 49 does not belong to the motion at 50.
  const struct {
    const char* what;
    RawStep raw;
    bool bPlaced;
  } cases[] = {
      {"a mouse's step", step(50, 12, -7), false},

      {"a remote desktop's pointer at the place", step(50, 300.2, 199.8), true},
      {"a tablet (absolute axes, device units)", step(50, 31000, 12000, true), true},
      {"no raw motion: a warp, XTEST's absolute motion", RawStep{}, true},
      {"a raw motion of an earlier input", step(49, 12, -7), true},
      {"one axis that matches", onlyX, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AbsoluteMotionWatch::placesPointer(c.raw, 50, 300, 200), c.bPlaced) << c.what;
}

// Without an X11 window nothing is watched: every motion is a step.
TEST(AbsoluteMotionWatchTest, WithoutX11EveryMotionIsAStep) {
  AbsoluteMotionWatch watch(nullptr);
  SDL_MouseMotionEvent motion{};
  motion.x = 10;
  motion.y = 20;
  EXPECT_FALSE(watch.wasPlaced(motion));
  // A motion made from touch gets the same answer when there is no window.
  motion.which = SDL_TOUCH_MOUSEID;
  EXPECT_FALSE(watch.wasPlaced(motion));
}
