#pragma once
// A textured ring of n segments (2n + 2 vertices): the texture's top edge on radius r0, its
// bottom edge on r1, counter-clockwise from +x.
#include "graphics/Quad.h"

class RingQuad : public Quad {
public:
  explicit RingQuad(int32_t segments);

  // uRepeat: how many times the texture runs round the ring.
  void setSource(Quad* source, float uRepeat);
  void buildRing(float r0, float r1);

  int32_t segments = 0;
};
