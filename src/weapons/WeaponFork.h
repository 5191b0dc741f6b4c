#pragma once
// Weapon type 6: each shot fires a fan of fork bullets chosen by the firepower level, whose
// angles sweep over a cycle of four shots (shotCounter); recoil and "forkWeaponSound".
#include "weapons/Weapon.h"

class WeaponFork : public Weapon {
  QOV_DECLARE_CLASS(WeaponFork)
public:
  WeaponFork();
  ~WeaponFork() override;

  // Weapon's members, then shotCounter (doInt).
  void netReplicate(Packet& packet) override;
  void local_fire(float x, float y, float z) override;

  // The shots of level L at sweep index k (kind 0 BulletFork, 1 BulletFork1) in creation
  // order; returns the count written (at most 7).
  static int volleyFor(int32_t level, int32_t k, Shot out[7]);

  int32_t shotCounter = 0;
};
