#pragma once
// Nine pieces to lose: the clothed boss with tuning row 1.
#include "enemies/BossClothes.h"

class BossClothes2 : public BossClothes {
  QOV_DECLARE_CLASS(BossClothes2)
public:
  BossClothes2();
  ~BossClothes2() override;
};
