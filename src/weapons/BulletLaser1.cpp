/*
 * Sets the base emitter's level, band width and damage for kind 1.
 */
#include "weapons/BulletLaser1.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletLaser1, BulletLaser);

BulletLaser1::BulletLaser1() {
  level = 1;
  beamWidth = 6.0f;
  damage = 200;
}

BulletLaser1::~BulletLaser1() = default;
