#pragma once
// Two bosses at once: the didozid boss with tuning row 1.
#include "enemies/DidozidBoss.h"

class DidozidBoss2 : public DidozidBoss {
  QOV_DECLARE_CLASS(DidozidBoss2)
public:
  DidozidBoss2();
  ~DidozidBoss2() override;
};
