#pragma once
// The second scene of the story: above the Earth the hero's ship drifts right with the camera,
// the narrator recalls the last victory, two eggs fly in and one splats on the screen, the hero
// dreams of a burger, and a flash behind the sun sends him back the other way. 98 s.
#include "effects/ContextCutscene.h"

class IntroSpaceship;

class CutsceneIntro2 : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneIntro2)
public:
  static constexpr double LENGTH = 98.0;

  CutsceneIntro2();

  void tickContents(double t, double dt) override;

  // The two eggs (eggA first) on the stage.
  void launchEggs();
  // Their flight from the top of the screen, every frame from 15.1 to 20.1 s.
  void flyEggs();
  // eggB bursts on the screen where it is; both eggs go.
  void splatEgg();

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  // Null until 15.1 s and again after 20.1 s.
  Renderable* eggA = nullptr;
  Renderable* eggB = nullptr;
};
