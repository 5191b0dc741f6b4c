/*
 * Gives EnergyBullet its thick-laser sprite and adds a short flash to the hit handling.
 */
#include "weapons/ThickLaser.h"

#include "effects/EffectDetail.h"
#include "effects/MuzzleFlash.h"
#include "game/GameController.h"
#include "net/ClientScope.h"
#include "weapons/PlayField.h"

QOV_IMPLEMENT_HASHED_CLASS(ThickLaser, EnergyBullet);

ThickLaser::ThickLaser() { setSourceSprite("thickLaser:0"); }

ThickLaser::~ThickLaser() = default;

void ThickLaser::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  Bullet::local_onHit(circle, x, y, z);
  ClientScope scope;
  // Leaves out just the flash; the base hit handling above has already run on either side.
  if (scope.isServer || EffectDetail::level() < 1) return;
  GameController* gc = PlayField::controller();
  if (gc && gc->layerEffects) gc->layerEffects->appendChild(new MuzzleFlash(x, y, z, 0xff00ff00, 3.0f, 0.75, 0));
}
