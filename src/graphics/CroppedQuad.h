#pragma once
// A horizontal slice of another quad (bars that fill): the right-middle point sits at the owner's
// position and crop moves the left and right edges in.
#include "graphics/Quad.h"

class CroppedQuad : public Quad {
public:
  CroppedQuad();

  void setSource(Quad* source);
  // Cuts in the source's width units, clamped to the source.
  void crop(float cutLeft, float cutRight);

  Quad* source = nullptr;
};
