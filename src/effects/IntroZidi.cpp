/*
 * Spins and squashes the egg white while the zidi on it keeps a fixed angle. Both share one
 * position and one cosine, but the zidi wobbles about half as much.
 */
#include "effects/IntroZidi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"

IntroZidi::IntroZidi() : spin(5, 1.0f, true, false) {
  setSkin(EffectResources::skin("zidiWhite:0"));
  zidi.setSkin(EffectResources::skin("zidiZidi:0"));
  zidi.rotation.z = -std::numbers::pi_v<float> / 2;
  zidi.updateVisual();
}

IntroZidi::~IntroZidi() = default;

void IntroZidi::tick(double time, double dt) {
  spin.tick(time, dt);
  wobble = std::max(0.0f, wobble - 0.25f * static_cast<float>(dt));
  const float u = static_cast<float>(std::cos(16.0 * time));
  const float X = 1.0f + 0.15f * wobble * u;
  const float Y = 1.0f + 0.07f * wobble * u;
  // Dividing by X keeps the area constant: wobble 1 at u = 1 gives 0.575 by 0.435.
  scale = Vec3(0.5f * X, 0.5f / X, 0.5f);
  updateVisual();
  rotation.z += spin.value * static_cast<float>(dt);
  updateVisual();
  zidi.position = position;
  zidi.updateVisual();
  zidi.scale = Vec3(0.5f * Y, 0.5f / Y, 0.5f);
  zidi.updateVisual();
}

void IntroZidi::render() {
  zidi.render();
  Renderable::render();
}
