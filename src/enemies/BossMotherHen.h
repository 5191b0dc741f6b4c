#pragma once
// A boss with a shell that cracks under fire: it glides in from above, drifts between random
// points and fires a ring of purple bolts every two seconds, one bolt more with every crack.
// Each loss of health cracks the shell further and restores more health; the loss at stage 8
// bursts it in an egg splat.
//
// Replicated form (netReplicate): Enemy's, then crackStage (doInt).
#include <cstdint>

#include "enemies/Enemy.h"
#include "graphics/Renderable.h"

class BossMotherHen : public Enemy {
  QOV_DECLARE_CLASS(BossMotherHen)
public:
  static constexpr int32_t LAST_STAGE = 8;
  static constexpr float BOLT_SPEED = 256.0f;

  BossMotherHen();
  ~BossMotherHen() override;

  void tick(double time, double dt) override;
  // The hen, then the crack overlay.
  void render() override;
  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void local_onHit(float x, float y, float z, bool killed) override;
  void local_onDeath(QovBase* killer) override;
  // A ring of crackStage + 1 bolts, turned by a random angle.
  void local_attack(float x, float y, float z, int32_t value) override;

  // Replicated (flags 3).
  void construct();
  void setCrackStage(int32_t stage);
  void local_construct();
  void local_setCrackStage(int32_t stage);
  // The overlay's alpha from crackStage.
  void updateCracks();
  static uint8_t crackAlpha(int32_t stage);
  static int32_t healthForStage(int32_t stage) { return 1000 * stage + 500; }

  double lastCrackSoundTime = 0.0;
  int32_t crackStage = 0;
  Renderable crackOverlay;
};
