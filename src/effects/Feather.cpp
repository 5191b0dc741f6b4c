/*
 * Rolls a feather's random traits once, then works out its place and size from its time in state,
 * so uneven frames do not change the path. The animation phase is the exception: it is added up
 * tick by tick.
 */
#include "effects/Feather.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"
#include "graphics/Texture.h"
#include "platform/win32/CRandom.h"

namespace {
constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr double SHRINK_FROM = 0.85;  // of the life
constexpr float SINK_SPEED = 64.0f;
constexpr float SWAY = 16.0f;
}  // namespace

Feather::Feather(float x, float y, float z, float angle, float distance)
    : start(x, y, z), end(start + Vec3(std::cos(angle), std::sin(angle), 0.0f) * distance) {
  life = 1.5 + 1.5 * particleRandom();
  swayFrequency = 2.0 + 2.0 * particleRandom();
  swayPhase = TWO_PI * particleRandom();
  baseScale = 1.0f + 0.4f * particleRandom();
  frames = EffectResources::texture("feather");
  animationSpeed = 0.5f + 2.5f * particleRandom();
  // Half of the feathers run through their frames backwards.
  if ((crtRand() & 1) == 0) animationSpeed = -animationSpeed;
  animationPhase = particleRandom();
  bSkipVisibility = 1;
  position = start;
  updateVisual();
}

void Feather::tick(double time, double dt) {
  Renderable::tick(time, dt);
  double t = timeInState;
  // Leaving here keeps the shrink factor below from going negative.
  if (t > life) {
    bDead = 1;
    return;
  }
  float burst = easeOutQuad(0.0f, 1.0f, static_cast<float>(t));
  float sway = SWAY * static_cast<float>(std::cos(swayFrequency * t + swayPhase) * (t / life));
  position = start + (end - start) * burst + Vec3(sway, -SINK_SPEED * static_cast<float>(t), 0.0f);
  // With a life of 2 s, shrinking starts at 1.7 s and has reached one half at 1.85 s.
  double shrink = t < SHRINK_FROM * life ? 1.0 : (life - t) / ((1.0 - SHRINK_FROM) * life);
  float s = baseScale * static_cast<float>(shrink);
  scale = Vec3(s, s, 1.0f);
  animationPhase += animationSpeed * static_cast<float>(1.0 - t / life) * static_cast<float>(dt);
  // Floor wraps backward play too: -0.2 becomes 0.8, where a plain remainder would stay negative
  // and give no valid index.
  animationPhase -= std::floor(animationPhase);
  size_t count = frames->frames.size();
  if (count > 0) pSkin = frames->frames[static_cast<size_t>(static_cast<float>(count - 1) * animationPhase)];
  updateVisual();
}
