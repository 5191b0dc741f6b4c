#pragma once
// A shootable rocket flying along its motion controller's path, trailing pink puffs, playing its
// engine sound when it first comes into view and exploding in grey smoke with a screen shake.
#include "enemies/Enemy.h"

class Rocket : public Enemy {
  QOV_DECLARE_CLASS(Rocket)
public:
  static constexpr double PUFF_INTERVAL = 0.05;

  Rocket();
  ~Rocket() override;

  void tick(double time, double dt) override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct();
  void explode();
  void local_construct();
  void local_explode();

  bool bSoundPending = true;
  double puffTimer = 0.0;
  double puffInterval = PUFF_INTERVAL;
};
