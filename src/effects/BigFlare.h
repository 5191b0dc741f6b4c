#pragma once
// A charging flare: two layers of "flareBig:0" turning against each other, growing to twice
// their size in two seconds, with up to 50 streaks pulled into them at a pace set by `rate`.
// It lives until its owner removes it.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class BigFlare : public Renderable {
public:
  BigFlare(float x, float y, float z, double rate);

  void tick(double time, double dt) override;
  // The back layer, the streaks, then the front flare.
  void render() override;

  static constexpr int MAX_PULLS = 50;

  Vec3 centre;
  Renderable layer;
  double rate = 1.0;
};
