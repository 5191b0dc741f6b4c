#include "weapons/WeaponLaser.h"

#include "net/ClientScope.h"
#include "weapons/BulletLaser1.h"
#include "weapons/BulletLaser2.h"
#include "weapons/BulletLaser3.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponLaser, Weapon);

namespace {

constexpr float WEAPON_LASER_UP = 1.5707964f;
constexpr float WEAPON_LASER_INNER_R = 1.5462527f, WEAPON_LASER_INNER_L = 1.5953400f;  // pi/2 -+ pi/128
constexpr float WEAPON_LASER_OUTER_R = 1.5217090f, WEAPON_LASER_OUTER_L = 1.6198838f;  // pi/2 -+ pi/64

// Kinds of the emitters of a level row: the outer pair and the inner pair (-1: absent), then
// the centre emitter, created in that order.
struct WeaponLaserRow {
  int outer, inner, centre;
};
// Rows 0 to 10, then row 20.
const WeaponLaserRow WEAPON_LASER_ROWS[12] = {
    {-1, -1, 0}, {-1, -1, 1}, {-1, -1, 2}, {-1, -1, 3}, {-1, 0, 3}, {-1, 1, 3},
    {-1, 2, 3},  {-1, 3, 3},  {0, 3, 3},   {1, 3, 3},   {2, 3, 3},  {3, 3, 3},
};

BulletLaser* makeEmitter(int32_t kind) {
  switch (kind) {
    case 1: return new BulletLaser1;
    case 2: return new BulletLaser2;
    case 3: return new BulletLaser3;
    default: return new BulletLaser;
  }
}

}  // namespace

WeaponLaser::WeaponLaser() {
  weaponType = 2;
  autoFireInterval = 0.35;
  heatPerShot = 0.175f;
}

WeaponLaser::~WeaponLaser() = default;

int WeaponLaser::emittersFor(int32_t level, Shot out[5]) {
  int32_t index = levelRow(level);
  if (index < 0) return 0;
  const WeaponLaserRow& row = WEAPON_LASER_ROWS[index == 20 ? 11 : index];
  int n = 0;
  if (row.outer >= 0) {
    out[n++] = {row.outer, 20.0f, -10.0f, WEAPON_LASER_OUTER_R};
    out[n++] = {row.outer, -20.0f, -10.0f, WEAPON_LASER_OUTER_L};
  }
  if (row.inner >= 0) {
    out[n++] = {row.inner, 10.0f, 5.0f, WEAPON_LASER_INNER_R};
    out[n++] = {row.inner, -10.0f, 5.0f, WEAPON_LASER_INNER_L};
  }
  out[n++] = {row.centre, 0.0f, 12.0f, WEAPON_LASER_UP};
  return n;
}

void WeaponLaser::local_setFirepower(int32_t level) {
  Weapon::local_setFirepower(level);
  Shot emitters[5];
  int count = emittersFor(level, emitters);
  QovBase* player = getOwner();
  rebuildChildren(
      count, [&](int i) { return makeEmitter(emitters[i].kind); },
      [&](BulletLaser* emitter, int i) {
        const Shot& e = emitters[i];
        emitter->construct(player, e.dx, e.dy, 0.0f, e.angle);
      });
}

void WeaponLaser::fire() {
  Weapon::fire();
  forEachChild<BulletLaser>([](BulletLaser* emitter) { emitter->fireBeam(); });
  recoil(-8.0f, 4.0f);
}

void WeaponLaser::local_fire(float x, float y, float z) {
  ClientScope scope;
  if (scope.isServer) return;
  playLevelSound("laserWeaponSound", x, y, z, -0.25f, 0.25f, 10.0f);
}
