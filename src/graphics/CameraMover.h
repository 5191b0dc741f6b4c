#pragma once
// A camera that glides through its CameraMove children in order and can shake (a decaying roll).
#include "engine/Camera.h"

class CameraMove;

class CameraMover : public Camera {
public:
  CameraMover();

  // The keyframe pass, called by the context after its contents ticked.
  void update(double time, double dt) override;
  void shake(double amplitude, double duration);
  // Stands at (x, y, z) at once; every keyframe is dropped.
  void jumpTo(float x, float y, float z);

  Vec3 moveStart;
  double shakeDuration = 0.0;
  double shakeElapsed = 0.0;
  double shakeAmplitude = 0.0;

private:
  Vec3 followKeyframes(double time, double dt);
  void updateShake(double dt);
};
