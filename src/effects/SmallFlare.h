#pragma once
// A twinkle that swells to full size at half its life and shrinks back to nothing, turning.
#include "graphics/Renderable.h"

class SmallFlare : public Renderable {
public:
  SmallFlare(float x, float y, float z);

  // Advances its own progress only (no state time, no children).
  void tick(double time, double dt) override;

  float progress = 0.0f;
  float rate = 1.0f;
};
