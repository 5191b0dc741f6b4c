#pragma once
// A flying saucer looping through its frames twice a second.
#include "graphics/Renderable.h"

class Texture;

class IntroFlyingSaucer : public Renderable {
public:
  IntroFlyingSaucer();

  void tick(double time, double dt) override;

  Texture* frames;
  float phase;
};
