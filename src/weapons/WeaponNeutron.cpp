#include "weapons/WeaponNeutron.h"

#include "weapons/BulletNeutron1.h"
#include "weapons/BulletNeutron2.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponNeutron, Weapon);

namespace {

constexpr float WEAPON_NEUTRON_UP = 1.5707964f;

// One entry of a row: a kind at (0, dy), or a pair at (+dx, dy) then (-dx, dy).
struct Entry {
  int32_t kind;
  float dx, dy;
};
struct Row {
  int count;
  Entry entries[3];
};
// Rows 0 to 10 (10 serves 10..19), then row 20.
const Row ROWS[12] = {
    {1, {{0, 0, 0}}},
    {1, {{1, 0, 0}}},
    {1, {{0, 10, -5}}},
    {2, {{1, 0, 0}, {0, 14, -5}}},
    {2, {{0, 0, 0}, {1, 14, -5}}},
    {2, {{1, 0, 0}, {1, 14, -5}}},
    {2, {{2, 0, 0}, {1, 14, -5}}},
    {2, {{1, 0, 0}, {2, 14, -5}}},
    {3, {{2, 0, 5}, {1, 14, -5}, {0, 24, -10}}},
    {3, {{2, 0, 5}, {1, 14, -5}, {1, 24, -10}}},
    {3, {{2, 0, 5}, {2, 14, -5}, {1, 24, -10}}},
    {3, {{2, 0, 5}, {2, 14, -5}, {2, 26, -10}}},
};

BulletNeutron* makeNeutronBullet(int32_t kind) {
  if (kind == 2) return new BulletNeutron2;
  return kind == 1 ? new BulletNeutron1 : new BulletNeutron;
}

}  // namespace

WeaponNeutron::WeaponNeutron() {
  weaponType = 1;
  autoFireInterval = 0.35;
  heatPerShot = 0.15f;
}

WeaponNeutron::~WeaponNeutron() = default;

int WeaponNeutron::volleyFor(int32_t level, Shot out[5]) {
  int32_t index = levelRow(level);
  if (index < 0) return 0;
  const Row& row = ROWS[index == 20 ? 11 : index];
  int n = 0;
  for (int i = 0; i < row.count; i++) {
    const Entry& e = row.entries[i];
    if (e.dx == 0.0f) {
      out[n++] = {e.kind, 0.0f, e.dy, WEAPON_NEUTRON_UP};
      continue;
    }
    out[n++] = {e.kind, e.dx, e.dy, WEAPON_NEUTRON_UP};
    out[n++] = {e.kind, -e.dx, e.dy, WEAPON_NEUTRON_UP};
  }
  return n;
}

void WeaponNeutron::local_fire(float x, float y, float z) {
  Shot shots[5];
  int count = volleyFor(firepower, shots);
  QovBase* player = getOwner();
  releaseVolley(shots, count, x, y, z, makeNeutronBullet, [player](BulletNeutron* b, const Vec3& at, float angle) {
    b->construct(player, at.x, at.y, at.z, angle);
  });
  recoil(-16.0f, 4.0f);
  playLevelSound("greenWeaponSound", x, y, z, -0.25f, 0.25f, 10.0f);
}
