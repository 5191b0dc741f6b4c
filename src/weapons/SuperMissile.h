#pragma once
// The super missile: rises from the ship towards the centre of the screen, speeding up, and
// detonates within 64 units of it with the screen-wide blast.
#include "effects/Exhaust.h"
#include "game/GameObject.h"

class Texture;

class SuperMissile : public GameObject {
  QOV_DECLARE_CLASS(SuperMissile)
public:
  SuperMissile();
  ~SuperMissile() override;

  void tick(double time, double dt) override;
  // Clients: the exhaust, then the missile.
  void render() override;
  // GameObject's members, then `speed` (doFloat).
  void netReplicate(Packet& packet) override;

  // Replicated (flags 3; wire: owner, doVector2 point).
  void construct(QovBase* owner, float x, float y, float z);
  void local_construct(QovBase* owner, float x, float y, float z);
  // Replicated (flags 3; no arguments).
  void detonate();
  void local_detonate();

  float acceleration = 150.0f;
  Exhaust exhaust;
  Texture* animation = nullptr;
  float animTime = 0.0f;
  float speed = 25.0f;
};
