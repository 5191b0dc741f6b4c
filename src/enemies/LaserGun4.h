#pragma once
// The bolt turret: a purple bolt at 384 units per second.
#include "enemies/LaserGun.h"

class LaserGun4 : public LaserGun {
  QOV_DECLARE_CLASS(LaserGun4)
public:
  static constexpr float MUZZLE = 60.0f;

  LaserGun4();
  ~LaserGun4() override;

  void local_fire(float x, float y, float z, float angle) override;
};
