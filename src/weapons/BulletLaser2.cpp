/*
 * Sets the base emitter's level, band width and damage for kind 2.
 */
#include "weapons/BulletLaser2.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletLaser2, BulletLaser);

BulletLaser2::BulletLaser2() {
  level = 2;
  beamWidth = 8.0f;
  damage = 300;
}

BulletLaser2::~BulletLaser2() = default;
