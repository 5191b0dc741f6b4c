#pragma once
// The middle neutron shot.
#include "weapons/BulletNeutron.h"

class BulletNeutron1 : public BulletNeutron {
  QOV_DECLARE_CLASS(BulletNeutron1)
public:
  BulletNeutron1();
  ~BulletNeutron1() override;
};
