#pragma once
// The rocket of missile strikes: on its first serving-side tick it plans a curved path through a
// point 100 units beyond a random player's ship, and explodes when the path ends.
//
// Replicated form: Enemy's, then flightSpeed (16-bit float).
#include "effects/Rocket.h"

class StrikeRocket : public Rocket {
  QOV_DECLARE_CLASS(StrikeRocket)
public:
  StrikeRocket();
  ~StrikeRocket() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3).
  void construct(float speed);
  void local_construct(float speed);

  bool bArmed = true;
  float flightSpeed = 0.0f;

private:
  void planPath();
};
