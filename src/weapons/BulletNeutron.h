#pragma once
// The neutron weapon's shot in three kinds growing in size, speed and damage: flies straight,
// hits the first enemy circle that holds its position within `hitRadius` and bursts into a
// green spark (clients, Detail >= 1).
#include "weapons/Bullet.h"

class BulletNeutron : public Bullet {
  QOV_DECLARE_CLASS(BulletNeutron)
public:
  BulletNeutron();
  ~BulletNeutron() override;

  void tick(double time, double dt) override;
  void local_onHit(CollisionCircle* circle, float x, float y, float z) override;

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat angle): local_constructShot.
  void construct(QovBase* owner, float x, float y, float z, float angle);

  float hitRadius = 3.0f;
  float speed = 512.0f;
};
