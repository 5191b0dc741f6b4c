#pragma once
// A burst particle: flies from start to end with a quadratic ease-out over 1 / rate seconds of
// its own age, animating through the frames of a texture.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class Texture;

class Particle : public Renderable {
public:
  Particle(float x, float y, float z, float d, float a, float size, uint32_t colour, Texture* frames, double rate);

  void tick(double time, double dt) override;

  Texture* frames = nullptr;
  Vec3 start;
  Vec3 end;
  double rate = 1.0;
};
