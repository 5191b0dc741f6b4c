/*
 * Creates a burst particle with a random tilt and moves it along its course, choosing a frame by
 * age until it is marked dead.
 */
#include "graphics/Particle.h"

#include <cmath>

#include "graphics/ParticleEasing.h"
#include "graphics/Texture.h"
#include "platform/win32/CRandom.h"

// The largest draw, 32767, gives about 0.99997, so 1 is not reached.
float particleRandom() { return crtRand() * (1.0f / 32768.0f); }

Particle::Particle(float x, float y, float z, float d, float a, float size, uint32_t colour, Texture* frames,
                   double rate)
    : frames(frames), start(x, y, z), end(start + Vec3(std::cos(a), std::sin(a), 0.0f) * d), rate(rate) {
  bSkipVisibility = 1;
  color = colour;
  rotation.z = particleRandom() * 6.2831855f;
  updateVisual();
  scale.x = scale.y = size;
  updateVisual();
}

void Particle::tick(double time, double dt) {
  Renderable::tick(time, dt);
  float t = static_cast<float>(rate * timeInState);
  if (t > 1.0f) {
    bDead = 1;
    return;
  }
  size_t count = frames ? frames->frames.size() : 0;
  // A texture without frames leaves the particle without skin.
  if (count > 0) {
    // Rounds to the nearest frame: five frames at t = 0.5 give index 2. The exit above keeps t
    // within 1 and the index in range.
    Skin* frame = frames->frames[static_cast<size_t>(std::lround(t * (count - 1)))];
    if (frame) pSkin = frame;
  }
  Vec3::interpolate(position, start, end, t, 3);
  updateVisual();
}
