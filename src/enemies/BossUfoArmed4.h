#pragma once
// The UFO boss with two red beams sweeping the bottom edge, two thick lasers and two alternating egg throwers.
#include "enemies/BossUfo.h"

class BossUfoArmed4 : public BossUfo {
  QOV_DECLARE_CLASS(BossUfoArmed4)
public:
  static constexpr int32_t HEALTH = 180000;
  static constexpr int TURRETS = 6;
  static const Mount MOUNTS[TURRETS];
  static const Cycle CYCLE;

  BossUfoArmed4();
  ~BossUfoArmed4() override;

  void netReplicate(Packet& packet) override;
  void local_onStateChange() override;
  void local_construct() override;
  void aimTurrets(float rate) override;
  void fireTurrets() override;
};
