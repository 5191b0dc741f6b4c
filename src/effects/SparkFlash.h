#pragma once
// A big flare that shrinks away in a quarter of a second while sparks streak outwards; it
// ends once the flare is gone and the last spark has died.
#include <cstdint>

#include "graphics/Renderable.h"

class SparkFlash : public Renderable {
public:
  // colour 0: white "spark:1" streaks and a 0xFFFF4000 flare; else "spark:0" streaks and the
  // flare in that colour.
  SparkFlash(int count, float x, float y, float z, float minDistance, float maxDistance, float angle, float spread,
             uint32_t colour, double rate, float flashScale);

  void tick(double time, double dt) override;
  // The sparks, then the flare over them.
  void render() override;

  float flashScale = 1.0f;
};
