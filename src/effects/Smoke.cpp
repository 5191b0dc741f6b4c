/*
 * Makes a particle burst with the smoke texture filled in. The base takes the two rates last,
 * after the texture, unlike this constructor.
 */
#include "effects/Smoke.h"

#include "effects/EffectResources.h"

Smoke::Smoke(int count, float x, float y, float z, float minDistance, float maxDistance, float angle,
             float spread, double minRate, double maxRate, float minScale, float maxScale, uint32_t colour)
    : ParticleEmitter(count, x, y, z, minDistance, maxDistance, angle, spread, minScale, maxScale, colour,
                      EffectResources::texture("smoke"), minRate, maxRate) {}
