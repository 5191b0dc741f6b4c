#pragma once
// Weapon type 1: each shot releases an arrowhead of BulletNeutron shots straight up, chosen
// by the firepower level; recoil and "greenWeaponSound" pitched by the level.
#include "weapons/Weapon.h"

class WeaponNeutron : public Weapon {
  QOV_DECLARE_CLASS(WeaponNeutron)
public:
  WeaponNeutron();
  ~WeaponNeutron() override;

  void local_fire(float x, float y, float z) override;

  // The shots of level L in creation order (kind = BulletNeutron kind 0..2); returns the
  // count written (at most 5).
  static int volleyFor(int32_t level, Shot out[5]);
};
