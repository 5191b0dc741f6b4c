/*
 * Raises thickness to 1.0 and damage from 50 to 125.
 */
#include "weapons/BulletGatling3.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletGatling3, BulletGatling);

BulletGatling3::BulletGatling3() {
  thicknessScale = 1.0f;
  damage = 125;
}

BulletGatling3::~BulletGatling3() = default;
