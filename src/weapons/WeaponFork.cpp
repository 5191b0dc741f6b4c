/*
 * Fires a fan of bullets that opens and closes from shot to shot. The level picks a group of
 * places, and the shot counter, through sweepIndex(), gives a factor k of -1, 0 or +1 that shifts
 * each angle. The fire call carries only a position, so a peer takes k from its own shotCounter;
 * local_fire() advances it once per call, and netReplicate() sends it so that peers share the same
 * phase.
 */
#include "weapons/WeaponFork.h"

#include <algorithm>

#include "net/Packet.h"
#include "weapons/BulletFork1.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponFork, Weapon);

namespace {

constexpr double PI = 3.14159265358979323846;

// A bullet position of the fan: offset, and the angle base + k x sweep.
struct WeaponForkPlace {
  float dx, dy;
  double base, sweep;
};
// The lone bullet of group 0 sways about straight ahead, from 31 to 33 pi/64.
const WeaponForkPlace CENTRE_SWAY = {0, 0, PI / 2, PI / 64};
const WeaponForkPlace CENTRE = {0, 0, PI / 2, 0};
// In this and the following pairs the sweep equals the lean of the base. So k = -1 turns both
// bullets straight ahead, 0 leaves the base angle and +1 doubles the lean: NEAR_R goes 32, 31, 30
// pi/64. Change base and sweep together to keep this.
const WeaponForkPlace NEAR_R = {7, 0, 31 * PI / 64, -PI / 64};
const WeaponForkPlace NEAR_L = {-7, 0, 33 * PI / 64, PI / 64};
const WeaponForkPlace TRAIL_R = {10, -5, 31 * PI / 64, -PI / 64};
const WeaponForkPlace TRAIL_L = {-10, -5, 33 * PI / 64, PI / 64};
const WeaponForkPlace WEAPON_FORK_INNER_R = {10, -5, 15 * PI / 32, -PI / 32};
const WeaponForkPlace WEAPON_FORK_INNER_L = {-10, -5, 17 * PI / 32, PI / 32};
const WeaponForkPlace WEAPON_FORK_OUTER_R = {20, -10, 7 * PI / 16, -PI / 16};
const WeaponForkPlace WEAPON_FORK_OUTER_L = {-20, -10, 9 * PI / 16, PI / 16};
const WeaponForkPlace WEAPON_FORK_FAR_R = {30, -15, 13 * PI / 32, -3 * PI / 32};
const WeaponForkPlace WEAPON_FORK_FAR_L = {-30, -15, 19 * PI / 32, 3 * PI / 32};

// Places are shared between groups by pointer; the kind is chosen per group, and 1 makes a
// BulletFork1.
struct Slot {
  const WeaponForkPlace* place;
  int32_t kind;
};
struct Group {
  int count;
  Slot bullets[5];
};

// Groups 0 to 10 (10 serves 10..19); group 20 follows group 10 from level 20 on.
const Group GROUPS[11] = {
    {1, {{&CENTRE_SWAY, 0}}},
    {2, {{&NEAR_R, 0}, {&NEAR_L, 0}}},
    {3, {{&CENTRE, 0}, {&TRAIL_R, 0}, {&TRAIL_L, 0}}},
    {3, {{&CENTRE, 0}, {&WEAPON_FORK_INNER_R, 0}, {&WEAPON_FORK_INNER_L, 0}}},
    {3, {{&CENTRE, 1}, {&WEAPON_FORK_INNER_R, 0}, {&WEAPON_FORK_INNER_L, 0}}},
    {5, {{&CENTRE, 0}, {&WEAPON_FORK_INNER_R, 0}, {&WEAPON_FORK_INNER_L, 0}, {&WEAPON_FORK_OUTER_R, 0}, {&WEAPON_FORK_OUTER_L, 0}}},
    {5, {{&CENTRE, 1}, {&WEAPON_FORK_INNER_R, 0}, {&WEAPON_FORK_INNER_L, 0}, {&WEAPON_FORK_OUTER_R, 0}, {&WEAPON_FORK_OUTER_L, 0}}},
    {5, {{&CENTRE, 0}, {&WEAPON_FORK_INNER_R, 1}, {&WEAPON_FORK_INNER_L, 1}, {&WEAPON_FORK_OUTER_R, 0}, {&WEAPON_FORK_OUTER_L, 0}}},
    {5, {{&CENTRE, 1}, {&WEAPON_FORK_INNER_R, 1}, {&WEAPON_FORK_INNER_L, 1}, {&WEAPON_FORK_OUTER_R, 0}, {&WEAPON_FORK_OUTER_L, 0}}},
    {5, {{&CENTRE, 0}, {&WEAPON_FORK_INNER_R, 1}, {&WEAPON_FORK_INNER_L, 1}, {&WEAPON_FORK_OUTER_R, 1}, {&WEAPON_FORK_OUTER_L, 1}}},
    {5, {{&CENTRE, 1}, {&WEAPON_FORK_INNER_R, 1}, {&WEAPON_FORK_INNER_L, 1}, {&WEAPON_FORK_OUTER_R, 1}, {&WEAPON_FORK_OUTER_L, 1}}},
};
const Group GROUP_20 = {2, {{&WEAPON_FORK_FAR_R, 0}, {&WEAPON_FORK_FAR_L, 0}}};

int append(const Group& group, int32_t k, Weapon::Shot* out) {
  for (int i = 0; i < group.count; i++) {
    const WeaponForkPlace& p = *group.bullets[i].place;
    // The angle is worked out in double and narrowed to float once, at the end.
    out[i] = {group.bullets[i].kind, p.dx, p.dy, static_cast<float>(p.base + k * p.sweep)};
  }
  return group.count;
}

}  // namespace

WeaponFork::WeaponFork() {
  weaponType = 6;
  autoFireInterval = 0.3;
  heatPerShot = 0.125f;
}

WeaponFork::~WeaponFork() = default;

void WeaponFork::netReplicate(Packet& packet) {
  Weapon::netReplicate(packet);
  packet.doInt(shotCounter);
}

// Level 20 and up writes 5 + 2 = 7 shots, the full size of out; a level below 0 writes none.
int WeaponFork::volleyFor(int32_t level, int32_t k, Shot out[7]) {
  int32_t row = levelRow(level);
  if (row < 0) return 0;
  int n = append(GROUPS[std::min(row, 10)], k, out);
  if (row == 20) n += append(GROUP_20, k, out + n);
  return n;
}

void WeaponFork::local_fire(float x, float y, float z) {
  Shot shots[7];
  // Uses the counter before it is advanced, so a counter of 0 gives k = -1 and the pairs start out
  // parallel.
  int count = volleyFor(firepower, sweepIndex(shotCounter), shots);
  QovBase* player = getOwner();
  releaseVolley(
      shots, count, x, y, z, [](int32_t kind) -> BulletFork* { return kind ? new BulletFork1 : new BulletFork; },
      [player](BulletFork* b, const Vec3& at, float angle) { b->construct(player, at.x, at.y, at.z, angle); });
  recoil(-16.0f, 4.0f);
  // Advances even when the volley is empty, which keeps the count equal to the fire calls handled.
  shotCounter++;
  playLevelSound("forkWeaponSound", x, y, z, -0.25f, 0.25f, 10.0f);
}
