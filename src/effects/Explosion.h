#pragma once
// A burst of "explosion" particles flying out from a point.
#include <cstdint>

#include "graphics/ParticleEmitter.h"

class Explosion : public ParticleEmitter {
public:
  Explosion(int count, float x, float y, float z, float minDistance, float maxDistance, float angle, float spread,
            double minRate, double maxRate, float minScale, float maxScale, uint32_t colour);
};
