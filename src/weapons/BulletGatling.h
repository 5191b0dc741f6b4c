#pragma once
// The gatling weapon's shot: an energy segment over "bulletGatling:1" that is never hidden
// behind the muzzle, in three kinds of growing thickness and damage; a hit flashes white.
#include "weapons/EnergyBullet.h"

class BulletGatling : public EnergyBullet {
  QOV_DECLARE_CLASS(BulletGatling)
public:
  BulletGatling();
  ~BulletGatling() override;

  // The base hit, then (clients, Detail >= 1) a white muzzle flash at the point.
  void local_onHit(CollisionCircle* circle, float x, float y, float z) override;
};
