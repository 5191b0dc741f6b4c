/*
 * Raises thickness to 0.85 and damage from 50 to 75.
 */
#include "weapons/BulletGatling2.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletGatling2, BulletGatling);

BulletGatling2::BulletGatling2() {
  thicknessScale = 0.85f;
  damage = 75;
}

BulletGatling2::~BulletGatling2() = default;
