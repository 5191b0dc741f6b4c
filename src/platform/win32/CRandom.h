#pragma once
// The engine's C-runtime-style generator: 15-bit results (0..32767), one shared state.
// state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 0x7FFF.
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

void crtSrand(uint32_t seed);
int crtRand();
