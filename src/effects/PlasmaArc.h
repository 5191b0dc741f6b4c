#pragma once
// A plasma bolt ("plasmaSmooth" or "plasmaNoise"): sixteen vertex pairs carrying one wave
// along the bolt at two cycles per second.
#include "effects/ArcEffect.h"

class Texture;

class PlasmaArc : public ArcEffect {
public:
  static constexpr int PAIRS = 16;

  PlasmaArc();

  void tick(double time, double dt) override;
  // flag set: the noisy texture; the bow is not used.
  void setShape(float length, float bow, uint8_t flag) override;

  Texture* smooth = nullptr;
  Texture* noise = nullptr;
  float thicknessFactor = 0.0f;
  ArcPair pairs[PAIRS];
};
