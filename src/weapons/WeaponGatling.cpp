#include "weapons/WeaponGatling.h"

#include <algorithm>

#include "effects/MuzzleFlash.h"
#include "game/GameController.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "weapons/BulletGatling2.h"
#include "weapons/BulletGatling3.h"
#include "weapons/PlayField.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponGatling, Weapon);

namespace {

constexpr float WEAPON_GATLING_UP = 1.5707964f;

// A bullet position: dx = base + jFactor x j + kFactor x k.
struct WeaponGatlingPlace {
  float base, jFactor, kFactor, dy;
};
enum { ALTERNATING, WOBBLING, WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R };
const WeaponGatlingPlace PLACES[6] = {
    {0, 10, 0, 10}, {0, 0, 2, 10}, {-10, -2, 0, 10}, {10, 2, 0, 10}, {-18, -2, 0, -15}, {18, 2, 0, -15},
};

struct WeaponGatlingGroup {
  int count;
  int places[4];
  int32_t kinds[4];
};
// Groups 0 to 10 (10 serves 10..19); from level 20 the wobbling centre of kind 2 follows.
const WeaponGatlingGroup WEAPON_GATLING_GROUPS[11] = {
    {1, {ALTERNATING}, {0}},
    {2, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R}, {0, 0}},
    {3, {WOBBLING, WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R}, {0, 0, 0}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {0, 0, 0, 0}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {1, 0, 0, 0}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {1, 1, 0, 0}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {1, 1, 1, 0}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {1, 1, 1, 1}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {2, 1, 1, 1}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {2, 2, 1, 1}},
    {4, {WEAPON_GATLING_INNER_L, WEAPON_GATLING_INNER_R, WEAPON_GATLING_OUTER_L, WEAPON_GATLING_OUTER_R}, {2, 2, 2, 2}},
};

Weapon::Shot shotAt(int place, int32_t kind, int32_t j, int32_t k) {
  const WeaponGatlingPlace& p = PLACES[place];
  return {kind, p.base + p.jFactor * static_cast<float>(j) + p.kFactor * static_cast<float>(k), p.dy, WEAPON_GATLING_UP};
}

BulletGatling* makeBullet(int32_t kind) {
  if (kind == 2) return new BulletGatling3;
  return kind == 1 ? new BulletGatling2 : new BulletGatling;
}

}  // namespace

WeaponGatling::WeaponGatling() {
  weaponType = 3;
  autoFireInterval = 0.095;
  heatPerShot = 0.05f;
}

WeaponGatling::~WeaponGatling() = default;

void WeaponGatling::netReplicate(Packet& packet) {
  Weapon::netReplicate(packet);
  packet.doInt(shotCounter);
}

int WeaponGatling::volleyFor(int32_t level, int32_t j, int32_t k, Shot out[5]) {
  int32_t row = levelRow(level);
  if (row < 0) return 0;
  const WeaponGatlingGroup& group = WEAPON_GATLING_GROUPS[std::min(row, 10)];
  int n = 0;
  for (int i = 0; i < group.count; i++) out[n++] = shotAt(group.places[i], group.kinds[i], j, k);
  if (row == 20) out[n++] = shotAt(WOBBLING, 2, j, k);
  return n;
}

void WeaponGatling::local_fire(float x, float y, float z) {
  int32_t j = 2 * (shotCounter % 2) - 1;
  Shot shots[5];
  int count = volleyFor(firepower, j, sweepIndex(shotCounter), shots);
  QovBase* player = getOwner();
  releaseVolley(shots, count, x, y, z, makeBullet, [player](BulletGatling* b, const Vec3& at, float angle) {
    b->spawn(player, at.x, at.y, at.z, angle, BULLET_SPEED);
  });
  recoil(-8.0f, 4.0f);
  shotCounter++;
  ClientScope scope;
  if (scope.isServer) return;
  playLevelSound("gatlingSound", x, y, z, 0.0f, 0.5f, 5.0f);
  GameController* gc = PlayField::controller();
  if (gc && gc->layerBeams) gc->layerBeams->appendChild(new MuzzleFlash(x, y, z, 0xff0080ff, 2.0f, 12.0, 0));
}
