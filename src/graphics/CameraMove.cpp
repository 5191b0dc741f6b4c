/*
 * Turns elapsed time into a progress from 0 to 1 that stays at 1.
 */
#include "graphics/CameraMove.h"

#include <algorithm>

CameraMove::CameraMove() = default;

void CameraMove::tick(double, double dt) {
  if (progress >= 1.0f) return;
  elapsed += dt;
  progress = std::clamp(static_cast<float>(elapsed / duration), 0.0f, 1.0f);
}
