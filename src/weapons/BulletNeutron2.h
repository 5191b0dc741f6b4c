#pragma once
// The largest, fastest neutron shot.
#include "weapons/BulletNeutron.h"

class BulletNeutron2 : public BulletNeutron {
  QOV_DECLARE_CLASS(BulletNeutron2)
public:
  BulletNeutron2();
  ~BulletNeutron2() override;
};
