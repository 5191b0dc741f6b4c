#pragma once
// An endless turn on the spot: the heading grows by `spin` radians per second, wrapped into
// [0, 2pi); the run never finishes.
#include "enemies/Mover.h"

class MoverSpin : public Mover {
  QOV_DECLARE_CLASS(MoverSpin)
public:
  MoverSpin() = default;

  void tick(double time, double dt) override;
  // Mover's members, then spin.
  void netReplicate(Packet& packet) override;

  // Replicated: rotation = angle, spin = rate.
  void setSpin(float angle, float newSpin);

  float spin = 0.0f;
};
