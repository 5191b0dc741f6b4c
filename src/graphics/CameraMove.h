#pragma once
// A keyframe of a CameraMover: its eye is the target, reached after `delay` over `duration`
// seconds along an easing curve.
#include <cstdint>

#include "engine/Camera.h"

class CameraMove : public Camera {
public:
  CameraMove();

  // Advances elapsed and progress; the delay is counted by the mover.
  void tick(double time, double dt) override;

  int32_t easing = 6;
  double duration = 1.0;
  double elapsed = 0.0;
  float progress = 0.0f;
  double delay = 0.0;
};
