#pragma once
// A single flare that shrinks to nothing over 1 / rate seconds with a flicker.
#include <cstdint>

#include "graphics/Renderable.h"

class MuzzleFlash : public Renderable {
public:
  // scale > 2: "flareBig:0" at half the scale; else frame `frame` of "flareSmall".
  MuzzleFlash(float x, float y, float z, uint32_t colour, float scale, double rate, int frame);

  // Advances its own progress only (no state time, no children).
  void tick(double time, double dt) override;

  float progress = 0.0f;
  float startScale = 1.0f;
  double rate = 1.0;
};
