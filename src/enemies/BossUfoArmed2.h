#pragma once
// The UFO boss with four egg throwers that aim at a ship in a widening fan.
#include "enemies/BossUfo.h"

class BossUfoArmed2 : public BossUfo {
  QOV_DECLARE_CLASS(BossUfoArmed2)
public:
  static constexpr int32_t HEALTH = 80000;
  static constexpr int TURRETS = 4;
  static const Mount MOUNTS[TURRETS];
  static const Cycle CYCLE;

  BossUfoArmed2();
  ~BossUfoArmed2() override;

  void netReplicate(Packet& packet) override;
  void local_onStateChange() override;
  void local_construct() override;
  void aimTurrets(float rate) override;
  void fireTurrets() override;
};
