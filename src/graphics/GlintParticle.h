#pragma once
// A spinning glint (bullet sparkle) that flies out and shrinks from 1.5 to 0.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class GlintParticle : public Renderable {
public:
  GlintParticle(float x, float y, float z, float d, float a, uint32_t colour, double rate);

  void tick(double time, double dt) override;

  Vec3 start;
  Vec3 end;
  double rate = 1.0;
  float spin = 0.0f;
};
