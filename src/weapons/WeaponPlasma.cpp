#include "weapons/WeaponPlasma.h"

#include "weapons/BulletPlasma.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponPlasma, WeaponChained);

namespace {

// Rows 0 to 10, then row 20.
const WeaponPlasma::Row WEAPON_PLASMA_ROWS[12] = {
    {200, 0.3f},  {400, 0.4f},   {550, 0.5f},   {700, 0.6f},   {800, 0.7f},   {900, 0.75f},
    {1000, 0.8f}, {1100, 0.85f}, {1200, 0.9f},  {1300, 0.95f}, {1400, 1.0f},  {1600, 1.25f},
};

}  // namespace

WeaponPlasma::WeaponPlasma() {
  weaponType = 5;
  autoFireInterval = 0.2;
  heatPerShot = 0.13f;
}

WeaponPlasma::~WeaponPlasma() = default;

const WeaponPlasma::Row* WeaponPlasma::rowFor(int32_t level) {
  int32_t row = levelRow(level);
  if (row < 0) return nullptr;
  return &WEAPON_PLASMA_ROWS[row == 20 ? 11 : row];
}

void WeaponPlasma::local_setFirepower(int32_t level) {
  Weapon::local_setFirepower(level);
  const Row* row = rowFor(level);
  QovBase* player = getOwner();
  rebuildChildren(
      row ? 1 : 0, [](int) { return new BulletPlasma; },
      [&](BulletPlasma* emitter, int) {
        emitter->construct(player, 0.0f, 20.0f, 0.0f, 1.5707964f, SEARCH_ANGLE, row->damage, row->strength);
      });
}
