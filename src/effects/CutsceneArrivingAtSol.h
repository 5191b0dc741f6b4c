#pragma once
// The hero comes home: the ship glides in from the right and slows down, the camera pans left
// past Saturn towards the Sun, the narrator says the Solar System is reached, then screen and
// music fade out. 29 s.
#include "effects/ContextCutscene.h"

class IntroSpaceship;

class CutsceneArrivingAtSol : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneArrivingAtSol)
public:
  static constexpr double LENGTH = 29.0;

  CutsceneArrivingAtSol();

  void tickContents(double t, double dt) override;

  // The ship (the speaker).
  IntroSpaceship* ship() const;
};
