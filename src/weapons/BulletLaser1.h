#pragma once
// Laser emitter kind 1: a wider band and more damage.
#include "weapons/BulletLaser.h"

class BulletLaser1 : public BulletLaser {
  QOV_DECLARE_CLASS(BulletLaser1)
public:
  BulletLaser1();
  ~BulletLaser1() override;
};
