#pragma once
// A spinning ball-shaped ship with 100,000 health: it glides in from above, then hops between
// random points, 4 seconds per hop, and fires four green tapered beams in a cross each time it
// arrives. Its spin follows the direction it travels. It dies in a magenta explosion.
#include <cstdint>

#include "enemies/Enemy.h"

class SphereShip : public Enemy {
  QOV_DECLARE_CLASS(SphereShip)
public:
  static constexpr int32_t HEALTH = 100000;

  SphereShip();
  ~SphereShip() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // The beam cross at the point.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3).
  void construct();
  void local_construct();

  // The spin rate after one tick's nudge from the heading, within -2 pi .. 2 pi.
  static float nextSpinRate(float spinRate, float heading);

  double lastRicochetTime = 0.0;
  float spinRate = 0.0f;
};
