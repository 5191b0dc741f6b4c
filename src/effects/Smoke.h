#pragma once
// A burst of "smoke" particles flying out from a point.
#include <cstdint>

#include "graphics/ParticleEmitter.h"

class Smoke : public ParticleEmitter {
public:
  Smoke(int count, float x, float y, float z, float minDistance, float maxDistance, float angle, float spread,
        double minRate, double maxRate, float minScale, float maxScale, uint32_t colour);
};
