/*
 * Sets a chained emitter up with lightning damage, sounds and visuals; the arc and flares are
 * built only outside the server role.
 */
#include "weapons/BulletLightning.h"

#include "effects/LightningArc.h"
#include "net/ClientScope.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletLightning, BulletChained);

BulletLightning::BulletLightning() {
  damageKind = KIND_LIGHTNING;
  damage = 10;
  setSounds("lightningMiss", "lightningHit");
  ClientScope scope;
  if (!scope.isServer) makeVisuals(new LightningArc, "flareSmall:1", 0xffffffff);
}

BulletLightning::~BulletLightning() = default;
