#pragma once
// A projectile that stays in play after its hits (emitters and beams end by rules of their own).
#include "weapons/Bullet.h"

class BulletPersistent : public Bullet {
  QOV_DECLARE_CLASS(BulletPersistent)
public:
  BulletPersistent();
  ~BulletPersistent() override;
};
