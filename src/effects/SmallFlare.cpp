/*
 * Runs a turning twinkle on its own progress, adding rate * dt each tick until it reaches 1. The
 * public constructor and glint both use the private one for skin and place; glint then changes
 * rate, colour and culling.
 */
#include "effects/SmallFlare.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"
#include "platform/win32/CRandom.h"

namespace {
constexpr uint32_t kGlintColours[8] = {0xFFFF00FF, 0xFF8000FF, 0xFF00FFFF, 0xFF0080FF,
                                       0xFFFF80FF, 0xFFC080FF, 0xFF80FFFF, 0xFF80C0FF};
}  // namespace

SmallFlare::SmallFlare(const char* skin, float x, float y, float z) {
  // A scale of 0 in x and y keeps the flare unseen until its first tick.
  Vec3 at(x, y, z), none(0.0f, 0.0f, 1.0f);
  setTransform(EffectResources::skin(skin), &at, nullptr, &none);
}

SmallFlare::SmallFlare(float x, float y, float z) : SmallFlare("flareSmall:2", x, y, z) {}

SmallFlare* SmallFlare::glint(float x, float y, float z) {
  auto* flare = new SmallFlare("glint:0", x, y, z);
  flare->rate = 0.5f + 0.5f * PropFrames::randomFraction();
  flare->color = kGlintColours[crtRand() % 8];
  flare->bSkipVisibility = 1;
  return flare;
}

void SmallFlare::tick(double, double dt) {
  progress += rate * static_cast<float>(dt);
  rotation.z = 5 * progress;
  // Progress 0.25 gives a size of about 0.71, and 0.5 gives 1.
  setScale(std::sin(std::numbers::pi_v<float> * progress));
  if (progress >= 1.0f) bDead = 1;
}
