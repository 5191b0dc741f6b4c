#pragma once
// Weapon type 2: a set of BulletLaser emitters on the ship per firepower level, rebuilt each
// time the level is set; a shot makes every emitter cast its instant beam.
#include "weapons/Weapon.h"

class WeaponLaser : public Weapon {
  QOV_DECLARE_CLASS(WeaponLaser)
public:
  WeaponLaser();
  ~WeaponLaser() override;

  // Serving side: the fire call, every live emitter's beam, then the recoil (-8, rate 4).
  void fire() override;
  // Clients: "laserWeaponSound" pitched by the level.
  void local_fire(float x, float y, float z) override;
  // Stores the level, then replaces the emitters by the set of that level.
  void local_setFirepower(int32_t level) override;

  // The emitters of level L in creation order (kind = BulletLaser kind 0..3, (dx, dy) in the
  // ship's frame); returns the count written (at most 5).
  static int emittersFor(int32_t level, Shot out[5]);
};
