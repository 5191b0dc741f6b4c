#pragma once
// The bugle enemy's zap: a LaserBeam in "laserGreen" with green "flareSmall:0" flares.
#include "effects/LaserBeam.h"

class LaserBeamGreen : public LaserBeam {
public:
  LaserBeamGreen(float x, float y, float z, float length, float angle, int frame);
};
