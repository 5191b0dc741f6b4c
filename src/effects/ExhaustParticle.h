#pragma once
// One particle of a missile's exhaust trail; the trail moves and fades it.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class ExhaustParticle : public Renderable {
public:
  float age = 0.0f;
  Vec3 velocity;
  float ageRate = 4.0f;
};
