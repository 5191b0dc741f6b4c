/*
 * Fires a red beam with this turret as its first construct argument. The beam starts 84 units
 * along the angle, is registered before construct, then placed in the shot layer, and a red flash
 * marks the muzzle.
 */
#include "enemies/LaserGun1.h"

#include "enemies/BossKit.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "weapons/TaperBeamRed.h"

QOV_IMPLEMENT_HASHED_CLASS(LaserGun1, LaserGun);

LaserGun1::LaserGun1() { setKindSprite(1); }

LaserGun1::~LaserGun1() = default;

void LaserGun1::local_fire(float x, float y, float z, float angle) {
  LaserGun::local_fire(x, y, z, angle);
  Vec3 m = muzzle(x, y, z, angle, MUZZLE);
  auto* beam = new TaperBeamRed();
  QovNetwork::getActiveRole()->registerObject(beam, 0);
  beam->construct(this, m.x, m.y, m.z, angle, BossKit::PI / 16.0f, 1.0);
  BossKit::place(beam, BossKit::shotLayer());
  addMuzzleFlash(m, 0xFFFF0000, 1.5f, 1.0);
}
