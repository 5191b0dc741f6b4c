#pragma once
// A thicker, stronger gatling shot.
#include "weapons/BulletGatling.h"

class BulletGatling2 : public BulletGatling {
  QOV_DECLARE_CLASS(BulletGatling2)
public:
  BulletGatling2();
  ~BulletGatling2() override;
};
