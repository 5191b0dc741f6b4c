#pragma once
// A frying pan swinging out and back once per second (ping-pong through its frames).
#include "graphics/Renderable.h"

class Texture;

class IntroFryingPan : public Renderable {
public:
  IntroFryingPan();

  void tick(double time, double dt) override;

  Texture* frames;
  float phase;
};
