#pragma once
// All eleven pieces, down to the bare didozid: the clothed boss with tuning row 2.
#include "enemies/BossClothes.h"

class BossClothes3 : public BossClothes {
  QOV_DECLARE_CLASS(BossClothes3)
public:
  BossClothes3();
  ~BossClothes3() override;
};
