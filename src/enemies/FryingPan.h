#pragma once
// A frying pan that circles its owner's ship like a shield: it sits in the players' circle list,
// takes no damage and disappears at its first collision with an enemy. The serving side pulls
// the clients' orbit angle back to its own every 100th network tick.
//
// Replicated form (netReplicate): GameObject's, then angleOffset, angle, angularSpeed and
// orbitRadius (16-bit floats).
#include "effects/PlainGameObject.h"

class Texture;

class FryingPan : public PlainGameObject {
  QOV_DECLARE_CLASS(FryingPan)
public:
  static constexpr int32_t ANGLE_SYNC_STEPS = 100;

  // The frames "fryingPan" (the first is the skin) and a local animation phase.
  FryingPan();
  ~FryingPan() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Enters the circle into the players' circle list.
  void netPostReplicate() override;
  // Authority: the pan goes at its first contact.
  void local_onCollision(CollisionCircle* mine, CollisionCircle* other) override;

  // Replicated: set-up (flags 3) and the angle pull-back (flags 2, clients only).
  void construct(QovBase* newOwner, float radius, float speed, float offset);
  void setAngle(float value);
  void local_construct(QovBase* newOwner, float radius, float speed, float offset);
  void local_setAngle(float value) { angle = value; }

  Texture* frames = nullptr;
  float animPhase = 0.0f;
  float orbitRadius = 0.0f;
  float angleOffset = 0.0f;
  float angularSpeed = 0.0f;
  float angle = 0.0f;

private:
  // Every peer: the orbit around the owner's ship (kept where it is without a ship).
  void orbit(double dt);
};
