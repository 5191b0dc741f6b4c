#pragma once
// Weapon type 4: one to three lightning emitters per firepower level, rebuilt each time the
// level is set.
#include "weapons/WeaponChained.h"

class WeaponLightning : public WeaponChained {
  QOV_DECLARE_CLASS(WeaponLightning)
public:
  // One emitter: position in the ship's frame, strike direction.
  struct Emitter {
    float x, y, aimAngle;
  };
  // The emitters of a level group, each with the same damage and strength.
  struct Group {
    int count;
    Emitter emitters[3];
    int32_t damage;
    float strength;
  };
  static constexpr float SEARCH_ANGLE = 0.19634955f;  // pi/16

  WeaponLightning();
  ~WeaponLightning() override;

  // Stores the level, then replaces the emitters by those of its group.
  void local_setFirepower(int32_t level) override;

  // The group of a level (0..9 its own, 10..19 group 10, 20+ group 20); null below 0.
  static const Group* groupFor(int32_t level);
};
