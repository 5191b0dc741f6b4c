#pragma once
// One boss alone: the didozid boss with tuning row 0.
#include "enemies/DidozidBoss.h"

class DidozidBoss1 : public DidozidBoss {
  QOV_DECLARE_CLASS(DidozidBoss1)
public:
  DidozidBoss1();
  ~DidozidBoss1() override;

  // Replicated (flags 3; wire: doFloat x): the boss's set-up, then its cry and a screen shake.
  void construct(float x);
  void local_construct(float x);
};
