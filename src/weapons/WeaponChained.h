#pragma once
// Base of the weapons whose projectiles stay on the ship (lightning, plasma): the BulletChained
// emitters of the firepower level are the weapon's children; a press of the trigger switches
// them on, a release off, and each shot lets every one of them strike.
#include "weapons/Weapon.h"

class BulletChained;

class WeaponChained : public Weapon {
  QOV_DECLARE_CLASS(WeaponChained)
public:
  WeaponChained();
  ~WeaponChained() override;

  // Serving side: every live emitter strikes, then the ship recoils (-8, rate 4). No fire call.
  void fire() override;
  // Replicated (flags 3, no arguments): local_onTriggerPressed / local_onTriggerReleased.
  void onTriggerPressed() override;
  void onTriggerReleased() override;
  // On every peer: BulletChained::setFiring(true / false) on every live emitter.
  virtual void local_onTriggerPressed();
  virtual void local_onTriggerReleased();
};
