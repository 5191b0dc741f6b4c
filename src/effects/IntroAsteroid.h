#pragma once
// A glowing asteroid drifting at its velocity, looping through its frames at its own rate. It
// has no skin until its first tick.
#include "graphics/Renderable.h"

class Texture;

class IntroAsteroid : public Renderable {
public:
  IntroAsteroid(float x, float y, float z, float vx, float vy, float vz);

  void tick(double time, double dt) override;

  Vec3 velocity;
  float phase;
  float rate;
  Texture* frames;
};
