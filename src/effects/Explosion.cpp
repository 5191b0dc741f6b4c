/*
 * Hands its arguments to the particle emitter with the texture fixed; the two rates move to the
 * end, behind the texture.
 */
#include "effects/Explosion.h"

#include "effects/EffectResources.h"

Explosion::Explosion(int count, float x, float y, float z, float minDistance, float maxDistance, float angle,
                     float spread, double minRate, double maxRate, float minScale, float maxScale, uint32_t colour)
    : ParticleEmitter(count, x, y, z, minDistance, maxDistance, angle, spread, minScale, maxScale, colour,
                      EffectResources::texture("explosion"), minRate, maxRate) {}
