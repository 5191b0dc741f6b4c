#include "effects/SmallFlare.h"

#include <cmath>
#include <numbers>

#include "effects/EffectResources.h"

SmallFlare::SmallFlare(float x, float y, float z) {
  Vec3 at(x, y, z), none(0.0f, 0.0f, 1.0f);
  setTransform(EffectResources::skin("flareSmall:2"), &at, nullptr, &none);
}

void SmallFlare::tick(double, double dt) {
  progress += rate * static_cast<float>(dt);
  rotation.z = 5 * progress;
  setScale(std::sin(std::numbers::pi_v<float> * progress));
  if (progress >= 1.0f) bDead = 1;
}
