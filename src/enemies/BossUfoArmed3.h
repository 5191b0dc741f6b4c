#pragma once
// The UFO boss with four bolt turrets and a red beam, all aimed at a ship.
#include "enemies/BossUfo.h"

class BossUfoArmed3 : public BossUfo {
  QOV_DECLARE_CLASS(BossUfoArmed3)
public:
  static constexpr int32_t HEALTH = 140000;
  static constexpr int TURRETS = 5;
  static const Mount MOUNTS[TURRETS];
  static const Cycle CYCLE;

  BossUfoArmed3();
  ~BossUfoArmed3() override;

  void netReplicate(Packet& packet) override;
  void local_onStateChange() override;
  void local_construct() override;
  void aimTurrets(float rate) override;
  void fireTurrets() override;
};
