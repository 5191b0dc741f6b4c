/*
 * Recomputes both ends of the streak from its age on each tick, so nothing but the time in state
 * carries over between frames. The head sets the position, and the gap between the ends sets the
 * size.
 */
#include "effects/EnergyPull.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"
#include "graphics/Skin.h"

EnergyPull::EnergyPull(float x, float y, float z, float distance, float angle)
    : centre(x, y, z), angle(angle), distance(distance) {
  bSkipVisibility = 1;
  // Half a turn is added so that the streak faces the centre from its starting point.
  Vec3 heading(0.0f, 0.0f, angle + std::numbers::pi_v<float>);
  setTransform(EffectResources::skin("energyPull:0"), &centre, &heading, nullptr);
}

void EnergyPull::drawStart(float& distance, float& angle) {
  distance = 50.0f + 250.0f * particleRandom();
  angle = 2 * std::numbers::pi_v<float> * particleRandom();
}

void EnergyPull::tick(double time, double dt) {
  Renderable::tick(time, dt);
  float t = static_cast<float>(timeInState);
  // The tail starts when the head arrives: for distance 200 at t = 0.25, head is 0 and tail still
  // 200.
  float p = std::clamp(4 * t, 0.0f, 1.0f), q = std::clamp(4 * t - 1, 0.0f, 1.0f);
  float head = distance * (1 - p * p), tail = distance * (1 - q * q);
  position = centre + Vec3(std::cos(angle), std::sin(angle), 0.0f) * head;
  float length = (tail - head) / pSkin->width;
  scale = Vec3(length, length / 2, 1.0f);
  updateVisual();
  if (tail <= 0.0f) bDead = 1;
}
