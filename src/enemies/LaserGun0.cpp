/*
 * Fires a ThickLaser that starts 75 units along the shot angle from the given point. The shot is
 * registered before it is spawned and enters the shot layer last.
 */
#include "enemies/LaserGun0.h"

#include "effects/EffectDetail.h"
#include "effects/ParticleSpray.h"
#include "enemies/BossKit.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "weapons/ThickLaser.h"

QOV_IMPLEMENT_HASHED_CLASS(LaserGun0, LaserGun);

LaserGun0::LaserGun0() { setKindSprite(0); }

LaserGun0::~LaserGun0() = default;

void LaserGun0::local_fire(float x, float y, float z, float angle) {
  LaserGun::local_fire(x, y, z, angle);
  Vec3 m = muzzle(x, y, z, angle, MUZZLE);
  auto* shot = new ThickLaser();
  QovNetwork::getActiveRole()->registerObject(shot, 0);
  shot->spawn(nullptr, m.x, m.y, m.z, angle, 200.0f);
  BossKit::place(shot, BossKit::shotLayer());
  QovBase* layer = BossKit::displayEffects();
  // The spray is left out at detail level 0 and where there is no effects layer.
  if (layer && EffectDetail::level() >= 1)
    layer->appendChild(new ParticleSpray(10, m.x, m.y, m.z, 50.0f, 100.0f, angle, BossKit::PI, 1.0, 0xFF40FF00));
  playSoundNamedAt("zap2", x, y, z, 0.0f, 0.1f);
}
