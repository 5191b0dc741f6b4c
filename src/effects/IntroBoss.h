#pragma once
// The boss figure of the cut-scenes: floats up and down and flaps its wings once per second
// round basePosition, squashing a little in time.
#include "graphics/Renderable.h"

class Texture;

class IntroBoss : public Renderable {
public:
  IntroBoss();
  ~IntroBoss() override;

  void tick(double time, double dt) override;
  void render() override;

  Vec3 basePosition;
  float baseScale = 1.0f;
  float phase;
  Texture* wingFrames;
  Renderable wings;
};
