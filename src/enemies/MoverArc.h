#pragma once
// A mover around a circular arc about `centre`, starting wherever the controller stands and
// turning by `sweep` radians (clockwise when bClockwise).
#include "enemies/MoverTimed.h"

class MoverArc : public MoverTimed {
  QOV_DECLARE_CLASS(MoverArc)
public:
  MoverArc() = default;

  void tick(double time, double dt) override;
  // MoverTimed's members, then centre (2D), sweep, bClockwise, radius, startAngle, endAngle.
  void netReplicate(Packet& packet) override;
  // One line from the centre to the current position.
  void render() override;

  // Replicated: setSpeed's values, then centre, sweep (raw four bytes) and direction.
  void setArc(float newSpeed, bool bRate, const Vec3& newCentre, float newSweep, bool bCw);

  Vec3 centre;
  float sweep = 0.0f;
  bool bClockwise = false;
  float startAngle = 0.0f;
  float endAngle = 0.0f;
  float radius = 0.0f;
};
