/*
 * Clears bRemoveOnHit so that a hit does not end the projectile.
 */
#include "weapons/BulletPersistent.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletPersistent, Bullet);

BulletPersistent::BulletPersistent() { bRemoveOnHit = 0; }
BulletPersistent::~BulletPersistent() = default;
