#pragma once
// The lightning weapon's emitter: damage kind 4, a lightning bolt and small blue flares.
#include "weapons/BulletChained.h"

class BulletLightning : public BulletChained {
  QOV_DECLARE_CLASS(BulletLightning)
public:
  BulletLightning();
  ~BulletLightning() override;
};
