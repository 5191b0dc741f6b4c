#pragma once
// A tough vessel of the later waves: follows its path and turns with it, fires eggs in bursts
// of four, rings with ricochet sounds when hit and explodes when destroyed.
#include "enemies/Enemy.h"

class EggShip : public Enemy {
  QOV_DECLARE_CLASS(EggShip)
public:
  static constexpr float EGG_SPEED = 200.0f;

  // Shot timing, points, loot and the skin "eggShip:0".
  EggShip();
  ~EggShip() override;

  void tick(double time, double dt) override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // Authority: an egg from the muzzle against the course; every peer: the pop sound.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3).
  void construct();
  void local_construct();

  double lastRicochetTime = 0.0;
};
