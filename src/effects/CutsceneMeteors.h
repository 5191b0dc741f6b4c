#pragma once
// The ship cruises right with the camera until a fiery meteor strikes it and bursts into three;
// the ship drifts on grumbling, a rumble is felt and a shower of 75 asteroids sweeps in from the
// right. 39.001 s; every event lies 0.001 s after a whole second.
#include "effects/ContextCutscene.h"

class IntroAsteroid;
class IntroSpaceship;

class CutsceneMeteors : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneMeteors)
public:
  static constexpr double LENGTH = 39.001;
  static constexpr int SHOWER = 75;

  CutsceneMeteors();

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;
  // The meteor bursts into three fragments at its position, the ship is hit.
  void impact();
  // 75 asteroids beyond the right edge of the final view, growing larger and faster.
  void shower();

  // Null until 6.001 s and again from 8.001 s.
  IntroAsteroid* meteor = nullptr;
};
