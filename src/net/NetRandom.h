#pragma once
// The shared Mersenne Twister (MT19937) of a network role. Every peer seeds it alike and draws
// from it only in work that every peer executes, so the draws agree everywhere. Its whole
// state (2,500 bytes) is what recordings store.
#include <cstdint>

class NetRandom {
public:
  static constexpr int N = 624;
  static constexpr int UNSEEDED = N + 1;

  void seed(uint32_t value);
  // The reference genrand_int32; an unseeded generator first seeds itself with 5489.
  uint32_t next();
  // next() mod n; 0 without a draw for n = 0.
  uint32_t getI(uint32_t n);
  // From 0 up to x (down to x when negative); 0 without a draw for x = 0. Float rounding may
  // give x itself.
  float getF(float x);
  // min + getF(max - min).
  float getRange(float min, float max);

  uint32_t state[N];
  int32_t index = UNSEEDED;

private:
  void twist();
};

static_assert(sizeof(NetRandom) == 2500, "recordings store the generator's 2,500 bytes");
