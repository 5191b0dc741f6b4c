#pragma once
// A thicker, stronger gatling shot.
#include "weapons/BulletGatling.h"

class BulletGatling3 : public BulletGatling {
  QOV_DECLARE_CLASS(BulletGatling3)
public:
  BulletGatling3();
  ~BulletGatling3() override;
};
