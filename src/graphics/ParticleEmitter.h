#pragma once
// Spawns a burst of particles as its children and dies when the last one is gone.
#include <cstdint>

#include "engine/QovBase.h"

class Texture;

class ParticleEmitter : public QovBase {
public:
  // n Particles animated through the frames of a texture.
  ParticleEmitter(int n, float x, float y, float z, float dMin, float dMax, float direction, float spread,
                  float sizeMin, float sizeMax, uint32_t colour, Texture* frames, double rateMin, double rateMax);
  // n GlintParticles (bullets).
  ParticleEmitter(int n, float x, float y, float z, float dMin, float dMax, float direction, float spread,
                  uint32_t colour, double rate);

  void tick(double time, double dt) override;

private:
  // Distance and angle of one particle: draws r1, r2.
  static void drawCourse(float dMin, float dMax, float direction, float spread, float& d, float& a);
};
