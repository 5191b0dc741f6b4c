#pragma once
// A tough bugle flown along its movers, facing right or left. It beeps (a flash above it), half
// a second later zaps a green beam across the display along its facing that hurts the first
// player ship it crosses, waits its zap interval and beeps again. Hits ricochet audibly.
//
// States: 0 after construction, 1 beep (to 2 after 0.5 s), 2 zap (to 1 after zapInterval).
// Replicated form (netReplicate): Enemy's, then state, timeInState, stateLeft, stateGoto, side
// (varint) and zapInterval (16-bit float).
#include <cstdint>

#include "enemies/Enemy.h"

class Bugle : public Enemy {
  QOV_DECLARE_CLASS(Bugle)
public:
  enum { STATE_IDLE = 0, STATE_BEEP = 1, STATE_ZAP = 2 };
  static constexpr double BEEP_TO_ZAP = 0.5;
  static constexpr int32_t ZAP_DAMAGE = 100;
  static constexpr uint32_t ZAP_KIND = 2;

  // Points, loot, the skin "bugle:0"; the beam spans the display width.
  Bugle();
  ~Bugle() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  // Mirrored when facing left.
  void netPostReplicate() override;
  void local_onStateChange() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // The zap from the bell's mouth: the first ship circle on the beam is hit (authority); the
  // beam and its sound on display peers.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated calls (flags 3).
  void construct(double delay, double interval, int32_t newSide);
  void sendAttack(float x, float y, float z, int32_t value);
  void zapHit(CollisionCircle* circle);
  void local_construct(double delay, double interval, int32_t newSide);
  void local_zapHit(CollisionCircle* circle);

  // The mouth of the bell in world coordinates.
  Vec3 muzzle();

  float beamLength = 0.0f;
  double lastRicochetTime = 0.0;
  int32_t side = 0;
  double zapInterval = 0.0;
};
