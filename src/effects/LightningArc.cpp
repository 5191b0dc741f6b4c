/*
 * Gives each vertex pair a random circling motion once, then scales it to the bolt's length in
 * setShape and moves the pairs each tick while the bolt is visible.
 */
#include "effects/LightningArc.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "graphics/ParticleEasing.h"
#include "platform/win32/CRandom.h"

namespace {
constexpr float LIGHTNING_ARC_PI = std::numbers::pi_v<float>;
}

LightningArc::LightningArc() {
  makeStrip(EffectResources::texture("lightning"), PAIRS);
  for (ArcPair& pair : pairs) {
    pair.phase = 2 * LIGHTNING_ARC_PI * particleRandom();
    // The size lies between 2 pi and 16 pi, and the next line picks the direction at random.
    pair.frequency = 2 * LIGHTNING_ARC_PI + 14 * LIGHTNING_ARC_PI * particleRandom();
    if ((crtRand() & 1) == 0) pair.frequency = -pair.frequency;
  }
}

void LightningArc::setShape(float length, float bow, uint8_t) {
  // A bowed bolt is laid again even at the same length.
  if (!layBase(pairs, PAIRS, length, thicknessFactor, bow != 0.0f)) return;
  for (int i = 0; i < PAIRS; i++) {
    float s = std::sin(LIGHTNING_ARC_PI * along(i, PAIRS));
    // For length 140 and s = 1 the amplitude is between 2.5 and 5; a bow of 1 shifts the pair by
    // -17.5.
    pairs[i].amplitude = length / 7 * 0.5f * s * (0.25f + 0.25f * particleRandom());
    pairs[i].baseY = -bow * length * 0.125f * s;
  }
  finishShape();
}

void LightningArc::tick(double time, double dt) {
  Renderable::tick(time, dt);
  if (bHidden) return;
  writhe(pairs, PAIRS, thicknessFactor, dt, particleRandom(), true);
}
