#pragma once
// Launches a SuperMissile, or a SuperMine when the mine unlockable is active (solo game only).
#include "weapons/Launcher.h"

class MissileLauncher : public Launcher {
  QOV_DECLARE_CLASS(MissileLauncher)
public:
  MissileLauncher();
  ~MissileLauncher() override;

  void local_launch(float x, float y, float z) override;
};
