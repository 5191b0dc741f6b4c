#pragma once
// Easing curves and angle helpers shared by the interpolators, Vec3 and Bezier paths.
// All single precision, with the single-precision values of the pi multiples.

constexpr float EASE_HALF_PI = 1.5707964f;
constexpr float EASE_PI = 3.1415927f;
constexpr float EASE_THREE_HALF_PI = 4.712389f;
constexpr float EASE_TWO_PI = 6.2831855f;
constexpr int EASE_SCALAR_CURVES = 9;  // scalar curve types 0..8

// c(t) of scalar curve `type` (0..8), unclamped. False for an unknown type.
bool easeScalar(int type, float t, float& c);

// Into [0, 2pi) one turn per step; values beyond a few thousand turns are reduced with fmod
// first, non-finite values are returned unchanged (so nothing loops forever).
float wrapAngle(float angle);
// Moves `angle` by whole turns until it lies within pi of `reference` (strictly more than pi
// away is shifted). Same guards as wrapAngle.
float shiftAngleNear(float angle, float reference);
// Angle interpolation the short way; the result is not wrapped.
float lerpAngle(float a, float b, float t);
