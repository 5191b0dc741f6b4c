/*
 * Moves in straight steps and picks its frame from a phase that loops. Start phase and rate (0.5
 * to 1 loop a second) are random, so asteroids created together do not run in step.
 */
#include "effects/IntroAsteroid.h"

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"

IntroAsteroid::IntroAsteroid(float x, float y, float z, float vx, float vy, float vz)
    : velocity(vx, vy, vz),
      phase(PropFrames::randomFraction()),
      rate(0.5f + 0.5f * PropFrames::randomFraction()),
      frames(EffectResources::texture("asteroidLava")) {
  position = Vec3(x, y, z);
  updateVisual();
}

void IntroAsteroid::tick(double, double dt) {
  const float step = static_cast<float>(dt);
  position = position + Vec3(velocity.x * step, velocity.y * step, velocity.z * step);
  updateVisual();
  phase = PropFrames::advancePhase(phase, rate * dt);
  setSkin(PropFrames::loopFrame(frames, phase));
}
