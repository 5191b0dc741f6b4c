#pragma once
// A textured band of n segments (2n vertices, pairs along x): tapered beams and bulging limbs.
#include "graphics/Quad.h"

class StripQuad : public Quad {
public:
  explicit StripQuad(int32_t segments);

  void setSource(Quad* source);
  // Width w1 at +length/2, w0 at -length/2.
  void buildTaper(float length, float w0, float w1);
  // wEnd at both ends, wMiddle in the middle.
  void buildBulge(float length, float wEnd, float wMiddle);

  int32_t segments = 0;

private:
  // Lays out the pairs with half-widths from halfWidth(t), t = 0 at +length/2.
  template <class F>
  void buildStrip(float length, float maxWidth, F halfWidth);
};
