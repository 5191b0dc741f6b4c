#pragma once
// The thick-laser turret's travelling beam segment over "thickLaser:0"; launched without an
// owner, so it tests the players' circles. A hit flashes green on clients (Detail >= 1).
#include "weapons/EnergyBullet.h"

class ThickLaser : public EnergyBullet {
  QOV_DECLARE_CLASS(ThickLaser)
public:
  ThickLaser();
  ~ThickLaser() override;

  void local_onHit(CollisionCircle* circle, float x, float y, float z) override;
};
