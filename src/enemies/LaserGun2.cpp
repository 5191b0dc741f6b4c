/*
 * Throws an egg from 20 units along the angle. The egg is registered before construct and placed
 * in the shot layer afterwards, while the sound plays at the given point, not the muzzle.
 */
#include "enemies/LaserGun2.h"

#include "enemies/BossKit.h"
#include "enemies/Egg.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_HASHED_CLASS(LaserGun2, LaserGun);

LaserGun2::LaserGun2() { setKindSprite(2); }

LaserGun2::~LaserGun2() = default;

void LaserGun2::local_fire(float x, float y, float z, float angle) {
  LaserGun::local_fire(x, y, z, angle);
  Vec3 m = muzzle(x, y, z, angle, MUZZLE);
  auto* egg = new Egg();
  QovNetwork::getActiveRole()->registerObject(egg, 0);
  egg->construct(m.x, m.y, m.z, angle, 200.0f, false, true);
  BossKit::place(egg, BossKit::shotLayer());
  playSoundNamedAt("tubePop", x, y, z, 0.0f, 0.5f);
}
