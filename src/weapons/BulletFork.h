#pragma once
// The fork weapon's shot: flies straight at constant speed and hits the first enemy circle
// that holds its position within 8 units (checked before the off-screen removal).
#include "weapons/Bullet.h"

class BulletFork : public Bullet {
  QOV_DECLARE_CLASS(BulletFork)
public:
  static constexpr float HIT_RADIUS = 8.0f;

  BulletFork();
  ~BulletFork() override;

  void tick(double time, double dt) override;

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat angle): local_constructShot.
  void construct(QovBase* owner, float x, float y, float z, float angle);

  float speed = 512.0f;
};
