#pragma once
// Weapon type 0: each shot releases a fan of BulletDefault/BulletDefault1 shots chosen by the
// firepower level from the volley table, kicks the ship back and plays "defaultWeaponSound".
#include "weapons/Weapon.h"

class WeaponDefault : public Weapon {
  QOV_DECLARE_CLASS(WeaponDefault)
public:
  WeaponDefault();
  ~WeaponDefault() override;

  void local_fire(float x, float y, float z) override;

  // The shots of level L in creation order (kind 0 BulletDefault, 1 BulletDefault1; level
  // 0..9 its row, 10+ row 10, 20+ row 10 and row 20, below 0 none); returns the count written
  // to out (at most 7).
  static int volleyFor(int32_t level, Shot out[7]);
};
