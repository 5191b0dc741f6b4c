#pragma once
// A spinning comet head with a pulsing tail that crosses the screen in a straight line, like an
// asteroid, and bursts into sparks when shot. The tail exists on display peers only.
//
// Replicated form (netReplicate): Enemy's, then velocity (2D).
#include "enemies/Enemy.h"

class Comet : public Enemy {
  QOV_DECLARE_CLASS(Comet)
public:
  static constexpr int32_t HEALTH = 300;
  static constexpr float BASE_RADIUS = 100.0f;

  // Local draws for the spin and the tail phase; points, skin, loot; the tail on a display peer.
  Comet();
  ~Comet() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  void local_onDeath(QovBase* killer) override;

  // Replicated (flags 3).
  void construct(float x, float y, float z, float speed, float newHeading, float newScale);
  void local_construct(float x, float y, float z, float speed, float newHeading, float newScale);

  float spin = 0.0f;
  float tailPhase = 0.0f;
  Renderable* tail = nullptr;
  Vec3 velocity;

private:
  // Display peers: the head's spin and the tail's place and pulse.
  void animate(double dt);
};
