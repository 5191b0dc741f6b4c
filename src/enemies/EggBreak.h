#pragma once
// The short splat animation of a broken egg, shown on clients only; removes itself when done.
#include "graphics/Renderable.h"

class Texture;

class EggBreak : public Renderable {
public:
  // A local draw for the rate (the splat lasts 0.67 to 1.33 s).
  EggBreak(float x, float y, float z);

  void tick(double time, double dt) override;

  // The frame of the "eggBreak" animation at a progress (clamped to [0, 1]).
  static int frameAt(float progress, int frames);

  Texture* frames = nullptr;
  float progress = 0.0f;
  float rate = 0.0f;
};
