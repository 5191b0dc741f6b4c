/*
 * Produces the MT19937 sequence and derives bounded integers and floats from it. next tempers one
 * state word per call and has twist renew the block of 624 once it is used up. getI and getF first
 * check that the active role is executing shared work, because one extra draw on a single peer
 * would shift its later results.
 */
#include "net/NetRandom.h"

#include <cmath>

#include "engine/ErrorManager.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

namespace {

constexpr int M = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;

// Draws must come from work that the server and every client execute alike.
bool drawsInStep() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->bExecutesOnServer && role->bExecutesOnClient;
}

}  // namespace

#define CHECK_SHARED_DRAW()                                                                      \
  do {                                                                                           \
    if (!drawsInStep())                                                                          \
      ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",    \
                          "Assertion failed.",                                                   \
                          "THEROLE->bExecutesOnServer && THEROLE->bExecutesOnClient",            \
                          QOV_FUNCTION, extractFileName(__FILE__).c_str(), __LINE__);           \
  } while (0)

void NetRandom::seed(uint32_t value) {
  state[0] = value;
  for (int i = 1; i < N; ++i)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
  index = N;
}

void NetRandom::twist() {
  for (int i = 0; i < N; ++i) {
    // The pass works in place and must ascend: from i = 227 on, (i + M) % N reaches words already
    // renewed in this pass, starting with word 0.
    const uint32_t y = (state[i] & UPPER_MASK) | (state[(i + 1) % N] & LOWER_MASK);
    state[i] = state[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
  }
  index = 0;
}

uint32_t NetRandom::next() {
  if (index >= N || index < 0) {
    // An index of 624 means a used-up block whose state is kept; another value out of range, such
    // as 625, means there is no state yet.
    if (index != N) seed(5489u);
    twist();
  }
  uint32_t y = state[index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t NetRandom::getI(uint32_t n) {
  CHECK_SHARED_DRAW();
  if (n == 0) return 0;
  return next() % n;
}

float NetRandom::getF(float x) {
  CHECK_SHARED_DRAW();
  if (x == 0.0f) return 0.0f;
  const double u = next();
  // For x = 10 a draw of 2147483648 gives about 5; fmod folds a quotient that reaches x back to 0.
  return static_cast<float>(std::fmod(u * x / 4294967295.0, static_cast<double>(x)));
}

float NetRandom::getRange(float min, float max) {
  const float d = max - min;
  return getF(d) + min;
}
