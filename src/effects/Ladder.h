#pragma once
// A band of the "ladder" texture laid along a Bezier path from its start up to a length; laid
// again with a growing length it makes the route grow.
#include "graphics/Renderable.h"

class BezierPath;
class Quad;

class Ladder : public Renderable {
public:
  static constexpr float STEP = 12.0f;

  Ladder();
  ~Ladder() override;

  void layAlongPath(BezierPath* path, float length);

  Quad* pQuad = nullptr;
};
