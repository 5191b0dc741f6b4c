/*
 * Pins remapClamped and inverseLerpClamped to worked values: points inside the input range, on its
 * end and beyond both ends, with ranges that also run downwards.
 */
#include "frontend/remapClamped.h"

#include <gtest/gtest.h>

namespace {

TEST(remapClampedTest, MapsLinearlyAndClampsToTheOutputEnds) {
  struct Case {
    float outFrom, outTo, inFrom, inTo, x, expected;
  };
  // In the row {10, -10, 0, 1, 0.25f, 5}, x lies a quarter of the way in, so the result is 10 -
  // 0.25 * 20 = 5.
  const Case cases[] = {
      {0, 255, 100, 228, 164, 127.5f},  // the fade-in band of the credits
      {0, 255, 100, 228, 50, 0},        {0, 255, 100, 228, 300, 255},
      {0, 255, 300, 172, 236, 127.5f},  // input range running downwards
      {0, 255, 300, 172, 400, 0},       {0, 255, 300, 172, 100, 255},
      {10, -10, 0, 1, 0.25f, 5},        {-1, 1, -2, 2, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(remapClamped(c.outFrom, c.outTo, c.inFrom, c.inTo, c.x), c.expected)
        << c.inFrom << ".." << c.inTo << " x " << c.x;
}

TEST(remapClampedTest, InverseLerpIsClampedToTheUnitRange) {
  EXPECT_DOUBLE_EQ(inverseLerpClamped(3.0, 4.0, 3.5), 0.5);
  EXPECT_DOUBLE_EQ(inverseLerpClamped(3.0, 4.0, 2.0), 0.0);
  EXPECT_DOUBLE_EQ(inverseLerpClamped(3.0, 4.0, 9.0), 1.0);
}

}  // namespace
