/*
 * Keeps a corona centred on the sun and draws it first, so the disc lies over it.
 */
#include "effects/Sun.h"

#include <cmath>
#include <numbers>

#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"

Sun::Sun() {
  corona.setSkin(EffectResources::skin("sunCorona:0"));
  setSkin(EffectResources::skin("sun:0"));
}

void Sun::tick(double time, double dt) {
  coronaAngle += static_cast<float>(dt / 32);
  // The corona swings between 1.45 and 1.55 times the sun's horizontal scale.
  float s = scale.x * (1.5f + 0.05f * static_cast<float>(std::cos(time)));
  Vec3 size(s, s, 1.0f);
  Vec3 turn(0.0f, 0.0f, coronaAngle + std::numbers::pi_v<float> / 4);
  corona.setTransform(nullptr, &position, &turn, &size);
}

void Sun::render() {
  if (EffectDetail::isHigh()) corona.render();
  Renderable::render();
}
