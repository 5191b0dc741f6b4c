#pragma once
// A mover along a straight line from where the controller stands to a target, keeping the
// heading it starts with.
#include "enemies/MoverTimed.h"

class MoverLine : public MoverTimed {
  QOV_DECLARE_CLASS(MoverLine)
public:
  MoverLine() = default;

  void tick(double time, double dt) override;
  // MoverTimed's members, then start and target (2D).
  void netReplicate(Packet& packet) override;
  // One line from start (grey) to target (white).
  void render() override;

  // Replicated: setSpeed's values, then the target.
  void setTarget(float newSpeed, bool bRate, const Vec3& point);

  Vec3 start;
  Vec3 target;
};
