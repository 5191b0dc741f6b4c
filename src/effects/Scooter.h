#pragma once
// A shootable scooter riding its motion controller's path, showing the frame for its heading and
// leaving small grey puffs in front of or behind the other effects by the way it faces.
#include "enemies/Enemy.h"

class Texture;

class Scooter : public Enemy {
  QOV_DECLARE_CLASS(Scooter)
public:
  Scooter();
  ~Scooter() override;

  void tick(double time, double dt) override;

  // Replicated (flags 3).
  void construct();
  void local_construct();

  // The frame for heading h in [0, 2 pi) with n frames (n + 1 sectors; the last shows 0).
  static int frameForHeading(float h, int n);

  Texture* frames;  // null when the texture is not loaded (no picture)
  double puffTimer = 0.0;
  double puffInterval = 0.05;
};
