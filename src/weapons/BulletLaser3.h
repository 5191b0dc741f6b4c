#pragma once
// Laser emitter kind 3: a wider band and more damage.
#include "weapons/BulletLaser.h"

class BulletLaser3 : public BulletLaser {
  QOV_DECLARE_CLASS(BulletLaser3)
public:
  BulletLaser3();
  ~BulletLaser3() override;
};
