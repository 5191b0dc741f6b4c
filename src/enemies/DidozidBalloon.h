#pragma once
// A didozid hanging from a bunch of balloons. Each time its health runs out a balloon pops and
// the health refills; with the last balloon gone (stage 5) it drops out of the sky and only then
// can it be killed for points. It swings under its balloons and drops eggs like a didozid.
//
// Replicated form (netReplicate): Enemy's, then stage (varint) and swingPhase (16-bit float).
#include <cstdint>

#include "enemies/Enemy.h"
#include "engine/InterpolatedValue.h"

class DidozidBalloon : public Enemy {
  QOV_DECLARE_CLASS(DidozidBalloon)
public:
  static constexpr int32_t MAXSTAGE = 5;
  // A single blow that drives the health this low kills even while balloons are left.
  static constexpr int32_t OVERKILL_HEALTH = -1000;

  // Skin "didozidBalloon:0" and the loot slots.
  DidozidBalloon();
  ~DidozidBalloon() override;

  void tick(double time, double dt) override;
  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  // A balloon pops while any are left (unless overkilled); otherwise a didozid's death.
  void local_onDeath(QovBase* killer) override;
  // The didozid's egg drop, 40 units below the point.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated calls (flags 3).
  void construct(int32_t startingStage);
  void setStage(int32_t value);

  void local_construct(int32_t startingStage);
  // Stores the stage, refills the health, shows its sprite; the last stage starts the fall.
  void local_setStage(int32_t value);

  int32_t stage = 0;
  float swingPhase = 0.0f;
  double lastPluckTime = 0.0;
  InterpolatedValue bounce{2, 4.0f, true};

private:
  void showStage();
  // Authority: the straight fall below the screen, removed when done.
  void startFall();
};
