#pragma once
// Laser emitter kind 2: a wider band and more damage.
#include "weapons/BulletLaser.h"

class BulletLaser2 : public BulletLaser {
  QOV_DECLARE_CLASS(BulletLaser2)
public:
  BulletLaser2();
  ~BulletLaser2() override;
};
