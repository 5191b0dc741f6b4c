#pragma once
// A carrier that flies endlessly from one random point of a rectangle to the next along smooth
// curves; its followers roam with it, and it goes once it has none.
//
// Replicated form (netReplicate): Enemy's only; its values come with the set-up call.
#include "enemies/PathEnemy.h"

class RoamingEnemy : public PathEnemy {
  QOV_DECLARE_CLASS(RoamingEnemy)
public:
  RoamingEnemy() = default;

  // PathEnemy's tick, then (authority) a new curve whenever no mover is left.
  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;

  // Replicated call (flags 3).
  void construct(float newSpeed, bool bRate, float curve, float x0, float x1, float y0, float y1);
  void local_construct(float newSpeed, bool bRate, float curve, float x0, float x1, float y0, float y1);

  float speed = 0.0f;
  bool bSpeedIsRate = false;
  float curveFactor = 0.0f;
  float xMin = 0.0f;
  float xMax = 0.0f;
  float yMin = 0.0f;
  float yMax = 0.0f;

private:
  // Authority: a path from where the enemy is shown to a random point of the rectangle.
  void startNextCurve();
};
