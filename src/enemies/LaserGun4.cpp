/*
 * Launches a purple bolt and a matching flash from 60 units along the angle. PurpleBolts::launch
 * does the creating, and the sound plays at the given point.
 */
#include "enemies/LaserGun4.h"

#include "enemies/BossKit.h"
#include "enemies/PurpleBolts.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_HASHED_CLASS(LaserGun4, LaserGun);

LaserGun4::LaserGun4() { setKindSprite(4); }

LaserGun4::~LaserGun4() = default;

void LaserGun4::local_fire(float x, float y, float z, float angle) {
  LaserGun::local_fire(x, y, z, angle);
  Vec3 m = muzzle(x, y, z, angle, MUZZLE);
  PurpleBolts::launch(m.x, m.y, m.z, angle, 384.0f);
  addMuzzleFlash(m, 0xFF8000FF, 1.0f, 2.0);
  playSoundNamedAt("zap3", x, y, z, 0.0f, 0.1f);
}
