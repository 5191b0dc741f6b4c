/*
 * Spawns all its dots at once as children, each with its own BurstCourse, and lets the base tick
 * run them.
 */
#include "effects/ParticleSpray.h"

#include "effects/BurstCourse.h"
#include "effects/ParticleSprite.h"

ParticleSpray::ParticleSpray(int count, float x, float y, float z, float minDistance, float maxDistance, float angle,
                             float spread, double rate, uint32_t colour) {
  for (int i = 0; i < count; i++) {
    BurstCourse course(minDistance, maxDistance, angle, spread);
    appendChild(new ParticleSprite(x, y, z, course.distance, course.direction, rate, colour));
  }
}

void ParticleSpray::tick(double time, double dt) {
  QovBase::tick(time, dt);
  // Tested after the base tick, so a spray made with count 0 ends on its first tick.
  if (!firstChild) bDead = 1;
}
