/*
 * Clamps the position within the input range, not the result: from 20 to 10, x = 15 gives -5 / -10
 * = 0.5.
 */
#include "frontend/remapClamped.h"

#include <algorithm>

float remapClamped(float outFrom, float outTo, float inFrom, float inTo, float x) {
  float t = std::clamp((x - inFrom) / (inTo - inFrom), 0.0f, 1.0f);
  return outFrom + (outTo - outFrom) * t;
}

double inverseLerpClamped(double from, double to, double x) { return std::clamp((x - from) / (to - from), 0.0, 1.0); }
