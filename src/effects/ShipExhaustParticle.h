#pragma once
// One soft round particle of a ship's exhaust; the exhaust moves and fades it.
#include <cstdint>

#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class ShipExhaustParticle : public Renderable {
public:
  float age = 0.0f;
  uint8_t startAlpha = 0;
  Vec3 start;
  Vec3 end;
  float ageRate = 1.3f;
  bool bAlive = false;
};
