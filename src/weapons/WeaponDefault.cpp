/*
 * Fires a fixed fan of bullets looked up by firepower level. local_fire() has volleyFor() copy the
 * table rows into a local array, then releaseVolley() creates, launches and announces the bullets
 * in that order. The pattern depends on the level alone, so peers that agree on it build the same
 * volley without the shots being sent.
 */
#include "weapons/WeaponDefault.h"

#include <algorithm>

#include "weapons/BulletDefault1.h"

QOV_IMPLEMENT_HASHED_CLASS(WeaponDefault, Weapon);

namespace {

// Angles as f32 constants: straight ahead, the inner, outer and far pairs.
constexpr float DEFAULT_UP = 1.5707964f;
// The pairs lean away from straight ahead by pi/32, pi/16 and 3 pi/32, that is 5.625, 11.25 and
// 16.875 degrees. R is the smaller angle, towards +x.
constexpr float INNER_R = 1.4726216f, INNER_L = 1.6689712f;
constexpr float OUTER_R = 1.3744469f, OUTER_L = 1.7671459f;
constexpr float FAR_R = 1.2762721f, FAR_L = 1.8653207f;

struct DefaultRow {
  int count;
  WeaponDefault::Shot shots[5];
};

// Rows 0 to 10 of the volley table, projectiles in creation order.
const DefaultRow DEFAULT_ROWS[11] = {
    {1, {{0, 0, 0, DEFAULT_UP}}},
    {2, {{0, 7, 0, DEFAULT_UP}, {0, -7, 0, DEFAULT_UP}}},
    {3, {{0, 0, 0, DEFAULT_UP}, {0, 10, -5, DEFAULT_UP}, {0, -10, -5, DEFAULT_UP}}},
    {3, {{0, 0, 0, DEFAULT_UP}, {0, 10, -5, INNER_R}, {0, -10, -5, INNER_L}}},
    {3, {{1, 0, 0, DEFAULT_UP}, {0, 10, -5, INNER_R}, {0, -10, -5, INNER_L}}},
    {5, {{0, 0, 0, DEFAULT_UP}, {0, 10, -5, INNER_R}, {0, -10, -5, INNER_L}, {0, 20, -10, OUTER_R}, {0, -20, -10, OUTER_L}}},
    {5, {{1, 0, 0, DEFAULT_UP}, {0, 10, -5, INNER_R}, {0, -10, -5, INNER_L}, {0, 20, -10, OUTER_R}, {0, -20, -10, OUTER_L}}},
    {5, {{0, 0, 0, DEFAULT_UP}, {1, 10, -5, INNER_R}, {1, -10, -5, INNER_L}, {0, 20, -10, OUTER_R}, {0, -20, -10, OUTER_L}}},
    {5, {{1, 0, 0, DEFAULT_UP}, {1, 10, -5, INNER_R}, {1, -10, -5, INNER_L}, {0, 20, -10, OUTER_R}, {0, -20, -10, OUTER_L}}},
    {5, {{0, 0, 0, DEFAULT_UP}, {1, 10, -5, INNER_R}, {1, -10, -5, INNER_L}, {1, 20, -10, OUTER_R}, {1, -20, -10, OUTER_L}}},
    {5, {{1, 0, 0, DEFAULT_UP}, {1, 10, -5, INNER_R}, {1, -10, -5, INNER_L}, {1, 20, -10, OUTER_R}, {1, -20, -10, OUTER_L}}},
};

// The far pair added from level 20 on.
const DefaultRow ROW_20 = {2, {{1, 20, -10, FAR_R}, {1, -20, -10, FAR_L}}};

// The caller provides the room; the returned count tells it where the next row goes.
int append(const DefaultRow& row, WeaponDefault::Shot* out) {
  std::copy(row.shots, row.shots + row.count, out);
  return row.count;
}

}  // namespace

WeaponDefault::WeaponDefault() {
  weaponType = 0;
  autoFireInterval = 0.25;
  heatPerShot = 0.125f;
}

WeaponDefault::~WeaponDefault() = default;

// Level 12 takes row 10 and writes 5 shots. Level 25 takes the same 5 and adds the far pair, which
// fills all 7 places of out, so a larger row needs a larger array here and in local_fire().
int WeaponDefault::volleyFor(int32_t level, Shot out[7]) {
  int32_t row = levelRow(level);
  if (row < 0) return 0;
  int n = append(DEFAULT_ROWS[std::min(row, 10)], out);
  if (row == 20) n += append(ROW_20, out + n);
  return n;
}

void WeaponDefault::local_fire(float x, float y, float z) {
  Shot shots[7];
  int count = volleyFor(firepower, shots);
  QovBase* player = getOwner();
  releaseVolley(
      shots, count, x, y, z, [](int32_t kind) -> BulletDefault* { return kind ? new BulletDefault1 : new BulletDefault; },
      [player](BulletDefault* b, const Vec3& at, float angle) { b->construct(player, at.x, at.y, at.z, angle); });
  // Recoil and sound do not depend on the count, so they also follow an empty volley.
  recoil(-16.0f, 4.0f);
  playLevelSound("defaultWeaponSound", x, y, z, -0.25f, 0.25f, 10.0f);
}
