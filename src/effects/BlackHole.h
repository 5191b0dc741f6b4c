#pragma once
// A spinning black disc that grows to twice its size in two seconds while ever more streaks
// (up to 25) fall into it. It lives until its owner removes it.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class BlackHole : public Renderable {
public:
  BlackHole(float x, float y, float z);

  void tick(double time, double dt) override;
  // The streaks, then the disc.
  void render() override;

  static constexpr int MAX_PULLS = 25;

  Vec3 centre;
};
