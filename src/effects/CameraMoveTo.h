#pragma once
// A camera keyframe that glides to a target eye and looks straight at it.
#include "graphics/CameraMove.h"

class CameraMoveTo : public CameraMove {
public:
  CameraMoveTo(float x, float y, float z);
};
