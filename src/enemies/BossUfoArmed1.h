#pragma once
// The UFO boss with three turrets: two thick lasers that aim at a ship and a red beam that sweeps the bottom edge.
#include "enemies/BossUfo.h"

class BossUfoArmed1 : public BossUfo {
  QOV_DECLARE_CLASS(BossUfoArmed1)
public:
  static constexpr int32_t HEALTH = 20000;
  static constexpr int TURRETS = 3;
  static const Mount MOUNTS[TURRETS];
  static const Cycle CYCLE;

  BossUfoArmed1();
  ~BossUfoArmed1() override;

  void netReplicate(Packet& packet) override;
  void local_onStateChange() override;
  void local_construct() override;
  void aimTurrets(float rate) override;
  void fireTurrets() override;
};
