/*
 * Evaluates the scalar easing curves and keeps angles in range for interpolation. Huge angles are
 * cut down with fmod before the turn-by-turn loops, and lerpAngle wraps both ends first so that
 * one shifted turn gives the short way round.
 */
#include "engine/Easing.h"

#include <cmath>

namespace {
// Beyond this many radians a turn-by-turn loop would take too long (or never end once adding
// 2pi no longer changes the value): reduce with fmod first.
constexpr float LARGE_ANGLE = 4096.0f * EASE_TWO_PI;

float reduceLarge(float angle) {
  return std::fabs(angle) > LARGE_ANGLE ? std::fmod(angle, EASE_TWO_PI) : angle;
}
}  // namespace

// Types 0 to 5 run from 0 to 1; 6 to 8 peak at t = 0.5 and return to 0. An unknown type leaves c
// untouched.
bool easeScalar(int type, float t, float& c) {
  switch (type) {
    case 0: c = t; return true;
    case 1: c = t * t; return true;
    case 2: c = 1.0f - (1.0f - t) * (1.0f - t); return true;
    case 3: c = std::sin(t * EASE_HALF_PI); return true;
    case 4: c = std::sin(t * EASE_HALF_PI + EASE_THREE_HALF_PI) + 1.0f; return true;
    case 5: c = 0.5f + 0.5f * std::sin(t * EASE_PI + EASE_THREE_HALF_PI); return true;
    case 6: c = std::sin(t * EASE_PI); return true;
    case 7: c = t < 0.5f ? 2.0f * t : 2.0f * (1.0f - t); return true;
    case 8: {
      float u = t < 0.5f ? 1.0f - 2.0f * t : 1.0f - 2.0f * (1.0f - t);
      c = 1.0f - u * u;
      return true;
    }
    default: return false;
  }
}

float wrapAngle(float angle) {
  if (!std::isfinite(angle)) return angle;
  // fmod keeps the sign, so negatives still need the loop below; a tiny negative can round up to
  // 2pi there, which the second loop turns into 0.
  angle = reduceLarge(angle);
  while (angle < 0.0f) angle += EASE_TWO_PI;
  while (angle >= EASE_TWO_PI) angle -= EASE_TWO_PI;
  return angle;
}

float shiftAngleNear(float angle, float reference) {
  if (!std::isfinite(angle) || !std::isfinite(reference)) return angle;
  float diff = angle - reference;
  if (std::fabs(diff) > LARGE_ANGLE) angle = reference + std::fmod(diff, EASE_TWO_PI);
  while (angle - reference > EASE_PI) angle -= EASE_TWO_PI;
  while (angle - reference < -EASE_PI) angle += EASE_TWO_PI;
  return angle;
}

float lerpAngle(float a, float b, float t) {
  a = wrapAngle(a);
  b = wrapAngle(b);
  // From 0.1 to 6.2 the gap exceeds pi, so a becomes about 6.383 and the angle moves down by
  // 0.183.
  if (b - a > EASE_PI) {
    float a2 = a + EASE_TWO_PI;
    return a2 + t * (b - a2);
  }
  if (a - b > EASE_PI) {
    float a2 = a - EASE_TWO_PI;
    return a2 + t * (b - a2);
  }
  return a + t * (b - a);
}
