#include "weapons/WeaponLightning.h"

#include "weapons/BulletLightning.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponLightning, WeaponChained);

namespace {

constexpr float UP = 1.5707964f;
constexpr float RIGHT = 1.4726216f;  // 15 pi/32
constexpr float LEFT = 1.6689712f;   // 17 pi/32

constexpr WeaponLightning::Emitter AHEAD = {0.0f, 20.0f, UP};
constexpr WeaponLightning::Emitter PAIR_R = {10.0f, 10.0f, RIGHT};
constexpr WeaponLightning::Emitter PAIR_L = {-10.0f, 10.0f, LEFT};

// Groups 0 to 10, then group 20.
const WeaponLightning::Group LIGHTNING_GROUPS[12] = {
    {1, {AHEAD}, 40, 0.5f},           {1, {AHEAD}, 90, 0.6f},           {1, {AHEAD}, 150, 0.7f},
    {1, {AHEAD}, 220, 0.8f},          {1, {AHEAD}, 300, 0.9f},          {1, {AHEAD}, 390, 1.0f},
    {2, {PAIR_R, PAIR_L}, 245, 0.6f}, {2, {PAIR_R, PAIR_L}, 300, 0.7f}, {2, {PAIR_R, PAIR_L}, 360, 0.8f},
    {2, {PAIR_R, PAIR_L}, 425, 0.9f}, {2, {PAIR_R, PAIR_L}, 495, 1.0f},
    {3, {AHEAD, {18.0f, -15.0f, RIGHT}, {-18.0f, -15.0f, LEFT}}, 500, 1.0f},
};

}  // namespace

WeaponLightning::WeaponLightning() {
  weaponType = 4;
  autoFireInterval = 0.2;
  heatPerShot = 0.085f;
}

WeaponLightning::~WeaponLightning() = default;

const WeaponLightning::Group* WeaponLightning::groupFor(int32_t level) {
  int32_t row = levelRow(level);
  if (row < 0) return nullptr;
  return &LIGHTNING_GROUPS[row == 20 ? 11 : row];
}

void WeaponLightning::local_setFirepower(int32_t level) {
  Weapon::local_setFirepower(level);
  const Group* group = groupFor(level);
  QovBase* player = getOwner();
  rebuildChildren(
      group ? group->count : 0, [](int) { return new BulletLightning; },
      [&](BulletLightning* emitter, int i) {
        const Emitter& e = group->emitters[i];
        emitter->construct(player, e.x, e.y, 0.0f, e.aimAngle, SEARCH_ANGLE, group->damage, group->strength);
      });
}
