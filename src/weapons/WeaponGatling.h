#pragma once
// Weapon type 3: the fastest weapon, firing parallel streams of gatling bullets straight
// ahead. Bullets alternate between sides or spacings from shot to shot (j), the centre bullet
// wobbles over four shots (k), and the kinds grow heavier with the firepower level. Clients
// hear "gatlingSound" and see a muzzle flash.
#include "weapons/Weapon.h"

class WeaponGatling : public Weapon {
  QOV_DECLARE_CLASS(WeaponGatling)
public:
  static constexpr float BULLET_SPEED = 1000.0f;

  WeaponGatling();
  ~WeaponGatling() override;

  // Weapon's members, then shotCounter (doInt).
  void netReplicate(Packet& packet) override;
  void local_fire(float x, float y, float z) override;

  // The shots of level L for the side sign j (-1 / +1) and sweep index k (kind 0..2 =
  // BulletGatling, BulletGatling2, BulletGatling3) in creation order; returns the count (at
  // most 5).
  static int volleyFor(int32_t level, int32_t j, int32_t k, Shot out[5]);

  int32_t shotCounter = 0;
};
