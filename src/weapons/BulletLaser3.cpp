/*
 * Sets the base emitter's level, band width and damage for kind 3.
 */
#include "weapons/BulletLaser3.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletLaser3, BulletLaser);

BulletLaser3::BulletLaser3() {
  level = 3;
  beamWidth = 10.0f;
  damage = 400;
}

BulletLaser3::~BulletLaser3() = default;
