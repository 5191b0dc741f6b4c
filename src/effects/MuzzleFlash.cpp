/*
 * Shrinks one flare by its own progress, with a random flicker each tick.
 */
#include "effects/MuzzleFlash.h"

#include <algorithm>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"

MuzzleFlash::MuzzleFlash(float x, float y, float z, uint32_t colour, float scale, double rate, int frame)
    : startScale(scale), rate(rate) {
  if (scale > 2.0f) {
    setSkin(EffectResources::skin("flareBig:0"));
    // Scale 3 becomes the big flare at 1.5.
    startScale = scale / 2;
  } else {
    setSkin(EffectResources::frame(EffectResources::texture("flareSmall"), frame));
  }
  setPosition(x, y, z);
  color = colour;
}

void MuzzleFlash::tick(double, double dt) {
  progress += static_cast<float>(rate * dt);
  float p = std::clamp(progress, 0.0f, 1.0f);
  setScale(startScale * (1.0f - p) * (0.75f + 0.5f * particleRandom()));
  // At rate 10 this comes after 0.1 s, when the clamped size is already 0.
  if (progress > 1.0f) bDead = 1;
}
