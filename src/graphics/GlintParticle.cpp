/*
 * Flies a glint along a straight line while it turns and shrinks, marking it dead once its age
 * times rate passes 1.
 */
#include "graphics/GlintParticle.h"

#include <cmath>

#include "engine/Qov.h"
#include "graphics/ParticleEasing.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

GlintParticle::GlintParticle(float x, float y, float z, float d, float a, uint32_t colour, double rate)
    : start(x, y, z), end(start + Vec3(std::cos(a), std::sin(a), 0.0f) * d), rate(rate) {
  spin = particleRandom() * 6.2831855f;
  bSkipVisibility = 1;
  color = colour;
  setSkin(static_cast<Skin*>(qov->resourceManager->find("glint:0", true)));
}

void GlintParticle::tick(double time, double dt) {
  Renderable::tick(time, dt);
  float t = static_cast<float>(timeInState * rate);
  if (t > 1.0f) {
    bDead = 1;
    return;
  }
  // The shrinking speeds up with age: t = 0.5 still gives 1.125, t = 1 gives 0.
  float s = 1.5f * (1.0f - t * t);
  // Scaling by rate keeps the total turn near 4 radians for short and long lives alike.
  spin += static_cast<float>(dt * 4.0 * rate);
  Vec3::interpolate(position, start, end, t, 3);
  rotation = Vec3(0.0f, 0.0f, spin);
  scale = Vec3(s, s, 1.0f);
  updateVisual();
}
