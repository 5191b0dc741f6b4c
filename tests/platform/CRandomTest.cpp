/*
 * Pins the random generator to a known sequence and checks that a seed fully decides what follows.
 */
#include "platform/win32/CRandom.h"

#include <gtest/gtest.h>

// Reference values of the 15-bit linear congruential generator (214013, 2531011).
TEST(CRandomTest, ProducesTheReferenceSequence) {
  crtSrand(1);
  // Seed 1 gives 1 * 214013 + 2531011 = 2745024, and that shifted right by 16 bits is 41, the
  // first value.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(crtRand(), value);
}

TEST(CRandomTest, ReseedingRepeatsAndStaysInFifteenBits) {
  crtSrand(0xDEADBEEF);
  int first[64];
  for (int& v : first) v = crtRand();
  crtSrand(0xDEADBEEF);
  for (int v : first) {
    int again = crtRand();
    EXPECT_EQ(again, v);
    EXPECT_GE(again, 0);
    EXPECT_LE(again, CRT_RAND_MAX);
  }
}
