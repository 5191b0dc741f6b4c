#pragma once
// The egg thrower: an egg at 200 units per second.
#include "enemies/LaserGun.h"

class LaserGun2 : public LaserGun {
  QOV_DECLARE_CLASS(LaserGun2)
public:
  static constexpr float MUZZLE = 20.0f;

  LaserGun2();
  ~LaserGun2() override;

  void local_fire(float x, float y, float z, float angle) override;
};
