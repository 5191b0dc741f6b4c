#pragma once
// The thick-laser turret: a ThickLaser segment at 200 units per second.
#include "enemies/LaserGun.h"

class LaserGun0 : public LaserGun {
  QOV_DECLARE_CLASS(LaserGun0)
public:
  static constexpr float MUZZLE = 75.0f;

  LaserGun0();
  ~LaserGun0() override;

  void local_fire(float x, float y, float z, float angle) override;
};
