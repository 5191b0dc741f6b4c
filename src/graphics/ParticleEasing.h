#pragma once
// Easing helpers of the particle effects.
#include <algorithm>

// from + (to - from) * (1 - (1 - t)^2), t clamped to [0, 1].
inline float easeOutQuad(float from, float to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * (1.0f - (1.0f - t) * (1.0f - t));
}

// from + (to - from) * t^2, t not clamped.
inline float easeInQuad(float from, float to, float t) { return from + (to - from) * t * t; }

// A uniform draw in [0, 1) from the engine's 15-bit generator.
float particleRandom();
