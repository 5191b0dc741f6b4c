#pragma once
// A streak flying out from a point: head and tail ease out at different speeds until the tail
// overtakes the head.
#include "engine/Vec3.h"
#include "graphics/Renderable.h"

class Spark : public Renderable {
public:
  Spark(Skin* skin, float x, float y, float z, float distance, float angle, uint32_t colour, double rate);

  void tick(double time, double dt) override;

  Vec3 start;
  float angle = 0.0f;
  float distance = 0.0f;
  double rate = 1.0;
  Vec3 direction;
};
