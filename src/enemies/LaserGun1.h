#pragma once
// The red-beam turret: a TaperBeamRed of spread pi/16 that lives 1 s.
#include "enemies/LaserGun.h"

class LaserGun1 : public LaserGun {
  QOV_DECLARE_CLASS(LaserGun1)
public:
  static constexpr float MUZZLE = 84.0f;

  LaserGun1();
  ~LaserGun1() override;

  void local_fire(float x, float y, float z, float angle) override;
};
