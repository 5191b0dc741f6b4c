/*
 * Differs from LaserBeam only in texture, flare and colour.
 */
#include "effects/LaserBeamGreen.h"

LaserBeamGreen::LaserBeamGreen(float x, float y, float z, float length, float angle, int frame)
    : LaserBeam(x, y, z, length, angle, frame, "laserGreen", "flareSmall:0", 0xFF00FF00) {}
