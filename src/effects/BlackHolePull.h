#pragma once
// A half-transparent black streak falling into a BlackHole.
#include "effects/EnergyPull.h"

class BlackHolePull : public EnergyPull {
public:
  BlackHolePull(float x, float y, float z, float distance, float angle);
};
