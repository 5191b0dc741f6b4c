#pragma once
// One of the four beam weapons hanging from the zidi surface: it patrols its own band of x,
// stops, charges for a second and fires a zidi tapered beam straight down, then rests. It
// cannot be shot down (no health) and goes with the surface.
//
// Replicated form (netReplicate): Enemy's, the state, then minX and maxX (doFloat).
#include <cstdint>

#include "enemies/Enemy.h"

class ZidiRaygun : public Enemy {
  QOV_DECLARE_CLASS(ZidiRaygun)
public:
  enum State { IDLE = 0, PATROL = 1, CHARGE = 2, FIRE = 3, REST = 4 };
  static constexpr float HANG_Y = 150.0f;
  static constexpr float BEAM_DROP = 120.0f;

  ZidiRaygun();
  ~ZidiRaygun() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  void local_onStateChange() override;
  // A zidi beam 120 units below the point, straight down.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3; wire: doFloat minX, maxX).
  void construct(float newMinX, float newMaxX);
  void local_construct(float newMinX, float newMaxX);

  // How far below the hanging line the shell's curve puts a weapon at x.
  static float shellDrop(float x);

  float minX = 0.0f;
  float maxX = 0.0f;
};
