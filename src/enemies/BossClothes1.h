#pragma once
// Seven pieces to lose: the clothed boss with tuning row 0.
#include "enemies/BossClothes.h"

class BossClothes1 : public BossClothes {
  QOV_DECLARE_CLASS(BossClothes1)
public:
  BossClothes1();
  ~BossClothes1() override;
};
