/*
 * Eye and lookAt share x and y, so the view isn't tilted.
 */
#include "effects/CameraMoveTo.h"

CameraMoveTo::CameraMoveTo(float x, float y, float z) {
  eye = Vec3(x, y, z);
  lookAt.x = x;
  lookAt.y = y;
}
