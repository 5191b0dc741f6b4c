#pragma once
// A burst of swirling "particle1:0" dots; it removes itself once the last dot is gone.
#include <cstdint>

#include "engine/QovBase.h"

class ParticleSpray : public QovBase {
public:
  ParticleSpray(int count, float x, float y, float z, float minDistance, float maxDistance, float angle,
                float spread, double rate, uint32_t colour);

  void tick(double time, double dt) override;
};
