/*
 * Turns two random draws into a direction and a distance.
 */
#include "effects/BurstCourse.h"

#include <cmath>
#include <numbers>

#include "graphics/ParticleEasing.h"

BurstCourse::BurstCourse(float dMin, float dMax, float angle, float spread) {
  float r1 = particleRandom();
  float r2 = particleRandom();
  float side = 2 * r1 - 1;
  direction = angle + side * spread / 2;
  distance = dMin + r2 * (dMax - dMin);
  // The middle of the fan (side 0) keeps its full distance; either edge (side 1 or -1) gets almost
  // none.
  if (spread < 2 * std::numbers::pi_v<float>) distance *= std::cos(side * std::numbers::pi_v<float> / 2);
}
