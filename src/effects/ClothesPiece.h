#pragma once
// A garment flung up from the clothed boss: it spins, falls under gravity and is removed once it
// is below the bottom of the view and out of sight.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class ClothesPiece : public Renderable {
public:
  ClothesPiece(Skin* skin, float x, float y, float z);

  // Moves itself only (no state time, no children).
  void tick(double time, double dt) override;

  Vec3 velocity;
  float spinAngle = 0.0f;
  float spinRate = 0.0f;
};
