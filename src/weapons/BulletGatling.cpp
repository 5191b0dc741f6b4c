/*
 * Sets up an energy segment through the members it inherits from EnergyBullet and adds a flash to
 * its hit.
 */
#include "weapons/BulletGatling.h"

#include "effects/EffectDetail.h"
#include "effects/MuzzleFlash.h"
#include "net/ClientScope.h"
#include "weapons/PlayField.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletGatling, EnergyBullet);

BulletGatling::BulletGatling() {
  setSourceSprite("bulletGatling:1");
  bClipRear = 0;
  thicknessScale = 0.5f;
  damageKind = KIND_DEFAULT;
  damage = 50;
}

BulletGatling::~BulletGatling() = default;

void BulletGatling::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  // The base hit comes first, so damage and removal do not depend on the effect tests below.
  Bullet::local_onHit(circle, x, y, z);
  ClientScope scope;
  if (scope.isServer || !EffectDetail::isHigh()) return;
  PlayField::addEffect(new MuzzleFlash(x, y, z, 0xffffffff, 1.0f, 6.0, 0));
}
