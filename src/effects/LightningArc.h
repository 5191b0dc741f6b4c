#pragma once
// A lightning bolt ("lightning"): seven vertex pairs that jitter on their own random circles;
// a bow bends the bolt sideways.
#include "effects/ArcEffect.h"

class LightningArc : public ArcEffect {
public:
  static constexpr int PAIRS = 7;

  LightningArc();

  void tick(double time, double dt) override;
  void setShape(float length, float bow, uint8_t flag) override;

  float thicknessFactor = 0.0f;
  ArcPair pairs[PAIRS];
};
