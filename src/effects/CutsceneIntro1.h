#pragma once
// The first scene of the story: on the galaxy map the narrator names the galaxy and the Solar
// System, and a bubble points at the end of the route. 18.5 s.
#include "effects/CutsceneGalaxyMap.h"

class CutsceneIntro1 : public CutsceneGalaxyMap {
  QOV_DECLARE_CLASS(CutsceneIntro1)
public:
  static constexpr double LENGTH = 18.5;

  CutsceneIntro1();

  void tickContents(double t, double dt) override;

  // The "Here!" bubble at the end of the route, with the "pop" sound.
  void pointAtSolarSystem();
};
