#pragma once
// An arc of energy ("energyPull2:0" on a BentQuad) that orbits its owner's ship on a circle of
// `radius` and is destroyed by the first enemy it touches. The serving side never draws it and
// resends its spin every 100 network steps so the clients' arcs stay in phase.
//
// Replicated form: GameObject's, then spinRate, spinAngle, baseAngle, radius (16-bit floats).
#include "effects/PlainGameObject.h"

class BentQuad;

class EnergyPullObject : public PlainGameObject {
  QOV_DECLARE_CLASS(EnergyPullObject)
public:
  static constexpr float CIRCLE_RADIUS = 32.0f;
  static constexpr int RESYNC_STEPS = 100;

  EnergyPullObject();

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Enters its circles in the game's player-circle list and bends the arc to its radius.
  void netPostReplicate() override;
  // The serving side removes the arc.
  void local_onCollision(CollisionCircle* mine, CollisionCircle* other) override;

  // Replicated (flags 3).
  void start(QovBase* pullOwner, float orbitRadius, float rate, float angle);
  void local_start(QovBase* pullOwner, float orbitRadius, float rate, float angle);
  // Replicated to the clients only (flags 2).
  void setSpinAngle(float angle);

  BentQuad* bentQuad() const;

  float radius = 0.0f;
  float spinRate = 0.0f;
  float baseAngle = 0.0f;
  float spinAngle = 0.0f;

private:
  // Bend to an arc of the orbit's radius, origin at the middle of the left edge.
  void shapeArc();
};
