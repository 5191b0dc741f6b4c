#pragma once
// A mover whose progress advances by `rate` per second. `speed` is either the rate itself
// (bSpeedIsRate) or world units per second, turned into a rate over the move's length when a
// run starts. A plain MoverTimed never computes a rate and so never advances.
#include "enemies/Mover.h"

class MoverTimed : public Mover {
  QOV_DECLARE_CLASS(MoverTimed)
public:
  MoverTimed() = default;

  // Mover's tick, then progress += rate * dt (at most 1) and the blend ramp. A rate that is
  // not finite (a move of length 0) completes the run at once.
  void tick(double time, double dt) override;
  // Mover's members, then bSpeedIsRate, speed, rate.
  void netReplicate(Packet& packet) override;

  // Replicated: stores speed and bSpeedIsRate; the rate follows when a run starts.
  void setSpeed(float newSpeed, bool bRate);
  void local_setSpeed(float newSpeed, bool bRate);

  // `speed` over a length, or `speed` itself when it is a rate.
  void startRate(float length);

  bool bSpeedIsRate = false;
  float speed = 0.0f;
  float rate = 0.0f;
};
