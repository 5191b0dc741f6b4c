#pragma once
// A twinkle that swells to full size at half its life and shrinks back to nothing, turning.
// Two forms: the sky flare (white "flareSmall:2", one second) and the galaxy glint ("glint:0" in
// one of eight colours, living 1 to 2 s, never culled).
#include "graphics/Renderable.h"

class SmallFlare : public Renderable {
public:
  SmallFlare(float x, float y, float z);
  // The glint form; draws its life rate, then its colour, from the C-library generator.
  static SmallFlare* glint(float x, float y, float z);

  // Advances its own progress only (no state time, no children).
  void tick(double time, double dt) override;

  float progress = 0.0f;
  float rate = 1.0f;

private:
  SmallFlare(const char* skin, float x, float y, float z);
};
