/*
 * Builds a plain EnergyPull, then replaces its colour.
 */
#include "effects/BlackHolePull.h"

BlackHolePull::BlackHolePull(float x, float y, float z, float distance, float angle)
    : EnergyPull(x, y, z, distance, angle) {
  color = 0x80000000;
}
