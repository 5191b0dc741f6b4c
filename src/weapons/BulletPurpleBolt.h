#pragma once
// The purple bolt of the mother-hen boss and a boss turret: the zigzag shot's flight, test and
// set-up with its own sprite.
//
// Replicated form (netReplicate): GameObject's, then `speed` (16-bit float).
#include "weapons/Bullet.h"

class BulletPurpleBolt : public Bullet {
  QOV_DECLARE_CLASS(BulletPurpleBolt)
public:
  BulletPurpleBolt();
  ~BulletPurpleBolt() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3; wire: doVector2 point, doFloat angle, doFloat speed); every peer runs
  // the zigzag shot's set-up.
  void construct(float x, float y, float z, float angle, float newSpeed);
  void local_construct(float x, float y, float z, float angle, float newSpeed);

  float speed = 0.0f;
};
