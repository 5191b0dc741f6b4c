/*
 * Fills itself with particles on construction, each with its own random course from drawCourse,
 * and then waits for its children to go.
 */
#include "graphics/ParticleEmitter.h"

#include <cmath>
#include <numbers>

#include "graphics/GlintParticle.h"
#include "graphics/Particle.h"
#include "graphics/ParticleEasing.h"

ParticleEmitter::ParticleEmitter(int n, float x, float y, float z, float dMin, float dMax, float direction,
                                 float spread, float sizeMin, float sizeMax, uint32_t colour, Texture* frames,
                                 double rateMin, double rateMax) {
  for (int i = 0; i < n; i++) {
    float d, a;
    drawCourse(dMin, dMax, direction, spread, d, a);
    double rate = rateMin + particleRandom() * (rateMax - rateMin);
    float size = sizeMin + particleRandom() * (sizeMax - sizeMin);
    appendChild(new Particle(x, y, z, d, a, size, colour, frames, rate));
  }
}

ParticleEmitter::ParticleEmitter(int n, float x, float y, float z, float dMin, float dMax, float direction,
                                 float spread, uint32_t colour, double rate) {
  for (int i = 0; i < n; i++) {
    float d, a;
    drawCourse(dMin, dMax, direction, spread, d, a);
    appendChild(new GlintParticle(x, y, z, d, a, colour, rate));
  }
}

void ParticleEmitter::drawCourse(float dMin, float dMax, float direction, float spread, float& d, float& a) {
  float r1 = particleRandom();
  float r2 = particleRandom();
  // r1 sets both the angle and the shortening, so the two stay matched: r1 = 0.5 flies full
  // distance along the middle, while r1 = 0 lies on the edge, where the cosine makes the distance
  // 0.
  d = dMin + r2 * (dMax - dMin);
  // Toward the edge of a partial cone particles travel less: a rounded front.
  if (spread < 6.2831855f) d *= std::cos((2 * r1 - 1) * std::numbers::pi_v<float> / 2);
  a = direction + (2 * r1 - 1) * spread / 2;
}

void ParticleEmitter::tick(double time, double dt) {
  QovBase::tick(time, dt);
  // Tested after the base class tick; an emitter built with n = 0 has no child and dies on its
  // first tick.
  if (!firstChild) bDead = 1;
}
