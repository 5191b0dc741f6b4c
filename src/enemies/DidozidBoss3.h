#pragma once
// Four smaller bosses at once: the didozid boss with tuning row 2.
#include "enemies/DidozidBoss.h"

class DidozidBoss3 : public DidozidBoss {
  QOV_DECLARE_CLASS(DidozidBoss3)
public:
  DidozidBoss3();
  ~DidozidBoss3() override;
};
