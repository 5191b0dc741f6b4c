/*
 * Moves one dot from start to end with easing and adds a circling offset. Progress comes from the
 * state time, so the base tick runs first.
 */
#include "effects/ParticleSprite.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"

namespace {
constexpr float SWIRL_RADIUS = 20.0f;
}

ParticleSprite::ParticleSprite(float x, float y, float z, float distance, float angle, double rate, uint32_t colour)
    : start(x, y, z), end(start + Vec3(std::cos(angle), std::sin(angle), 0.0f) * distance), rate(rate) {
  swirlAngle = 2 * std::numbers::pi_v<float> * particleRandom();
  color = colour;
  bSkipVisibility = 1;
  setTransform(EffectResources::skin("particle1:0"), &start, nullptr, nullptr);
}

void ParticleSprite::tick(double time, double dt) {
  Renderable::tick(time, dt);
  float p = static_cast<float>(rate * timeInState);
  if (p > 1.0f) {
    bDead = 1;
    return;
  }
  // Size falls from 1.4 through 0.4625 at p = 0.5 to 0.15, and the circle's radius with it from 28
  // to 3.
  float size = 1.25f * (1.0f - p) * (1.0f - p) + 0.15f;
  // Over a whole life this adds about 4 radians, whatever the rate.
  swirlAngle += static_cast<float>(4 * rate * dt);
  Vec3 at = start + (end - start) * easeOutQuad(0.0f, 1.0f, p) +
            Vec3(std::cos(swirlAngle), std::sin(swirlAngle), 0.0f) * (SWIRL_RADIUS * size);
  Vec3 scl(size, size, 1.0f);
  setTransform(nullptr, &at, nullptr, &scl);
}
