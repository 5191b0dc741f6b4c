#pragma once
// The accelerating shot of the default weapon: flies along its heading, gains `acceleration`
// per second, hits the first enemy circle that holds its position within `hitRadius` and goes
// on that hit or when it leaves the screen. Its construct handler also serves the fork and
// neutron bullets.
#include "weapons/Bullet.h"

class BulletDefault : public Bullet {
  QOV_DECLARE_CLASS(BulletDefault)
public:
  BulletDefault();
  ~BulletDefault() override;

  // Moves on every peer; on the serving side removes it off screen, else tests enemyCircles.
  void tick(double time, double dt) override;
  // GameObject's members, then `speed` as 4 raw bytes.
  void netReplicate(Packet& packet) override;
  // The base hit, then (clients, Detail >= 1) a spark flash at the point.
  void local_onHit(CollisionCircle* circle, float x, float y, float z) override;

  // Replicated (flags 3; wire: owner, doVector2 point, doFloat angle).
  void construct(QovBase* owner, float x, float y, float z, float angle);
  // Owner, position, heading and rotation; one more shot fired in the wave statistics.
  void local_construct(QovBase* owner, float x, float y, float z, float angle);

  float hitRadius = 6.0f;
  float acceleration = 384.0f;
  float speed = 128.0f;
};
