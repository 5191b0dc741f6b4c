#pragma once
// One dot of a ParticleSpray: it eases out along its path while circling it on a radius that
// shrinks with the dot.
#include <cstdint>

#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class ParticleSprite : public Renderable {
public:
  ParticleSprite(float x, float y, float z, float distance, float angle, double rate, uint32_t colour);

  void tick(double time, double dt) override;

  Vec3 start;
  Vec3 end;
  double rate = 1.0;
  float swirlAngle = 0.0f;
};
