#pragma once
// The heavier fork shot.
#include "weapons/BulletFork.h"

class BulletFork1 : public BulletFork {
  QOV_DECLARE_CLASS(BulletFork1)
public:
  BulletFork1();
  ~BulletFork1() override;
};
