#pragma once
// The course of one piece of a burst: direction angle + (2 r1 - 1) spread / 2 and a distance
// from [dMin, dMax] by r2, shortened by cos((2 r1 - 1) pi / 2) inside a fan narrower than a full
// circle, so the pieces at the fan's edges stay near the start.
struct BurstCourse {
  // Draws r1, then r2.
  BurstCourse(float dMin, float dMax, float angle, float spread);

  float distance = 0.0f;
  float direction = 0.0f;
};
