#pragma once
// Weapon type 5: one plasma emitter in front of the ship whose damage and strength grow with
// the firepower level; rebuilt each time the level is set.
#include "weapons/WeaponChained.h"

class WeaponPlasma : public WeaponChained {
  QOV_DECLARE_CLASS(WeaponPlasma)
public:
  struct Row {
    int32_t damage;
    float strength;
  };
  static constexpr float SEARCH_ANGLE = 0.3926991f;  // pi/8

  WeaponPlasma();
  ~WeaponPlasma() override;

  // Stores the level, then replaces the emitter by the one of its row.
  void local_setFirepower(int32_t level) override;

  // The row of a level (0..9 its own, 10..19 row 10, 20+ row 20); null below 0.
  static const Row* rowFor(int32_t level);
};
