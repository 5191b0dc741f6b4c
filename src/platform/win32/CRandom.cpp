/*
 * Steps one shared 32-bit linear congruential state, starting as if seeded with 1.
 */
#include "platform/win32/CRandom.h"

namespace {
uint32_t randomState = 1;
}

void crtSrand(uint32_t seed) { randomState = seed; }

int crtRand() {
  randomState = randomState * 214013u + 2531011u;
  return int((randomState >> 16) & 0x7FFF);
}
