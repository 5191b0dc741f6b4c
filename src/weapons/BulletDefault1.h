#pragma once
// The heavier default-weapon shot: wider hit radius and twice the damage.
#include "weapons/BulletDefault.h"

class BulletDefault1 : public BulletDefault {
  QOV_DECLARE_CLASS(BulletDefault1)
public:
  BulletDefault1();
  ~BulletDefault1() override;
};
