/*
 * Drives wing frame, bobbing and squash from one phase, so they cannot drift apart. Body and wings
 * get the same place and size.
 */
#include "effects/IntroBoss.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"

IntroBoss::IntroBoss() : phase(PropFrames::randomFraction()), wingFrames(EffectResources::texture("didozidWings")) {
  setSkin(EffectResources::skin("introBoss:0"));
}

IntroBoss::~IntroBoss() = default;

void IntroBoss::tick(double, double dt) {
  phase = PropFrames::advancePhase(phase, dt);
  Skin* wingFrame = PropFrames::pingPongFrame(wingFrames, phase);
  // At phase 0 the figure is 4 units below its base and about 3 % wider; at phase 0.5 it is 4
  // above and narrower.
  const float u = std::cos(2.0f * std::numbers::pi_v<float> * phase);
  const Vec3 at(basePosition.x, basePosition.y - 4.0f * u, basePosition.z);
  const float k = 1.0f + 0.03125f * u;
  const Vec3 size(baseScale * k, baseScale / k, 1.0f);
  setTransform(nullptr, &at, nullptr, &size);
  wings.setTransform(wingFrame, &at, &rotation, &size);
}

// The wings go first so that the body covers them.
void IntroBoss::render() {
  wings.render();
  Renderable::render();
}
