#pragma once
// The plasma weapon's emitter: damage kind 8, a plasma bolt and small pink flares.
#include "weapons/BulletChained.h"

class BulletPlasma : public BulletChained {
  QOV_DECLARE_CLASS(BulletPlasma)
public:
  BulletPlasma();
  ~BulletPlasma() override;
};
