#pragma once
// On the galaxy map the ship, swallowed by the black hole, is flung backwards along the whole
// story route, spinning; labels name the Solar System and the ship, a ladder grows along the
// straight line between them and a caption gives the distance. 26.5 s.
#include "effects/CutsceneGalaxyMap.h"
#include "engine/BezierPath.h"

class IntroSpaceship;
class Ladder;

class CutsceneIntro5 : public CutsceneGalaxyMap {
  QOV_DECLARE_CLASS(CutsceneIntro5)
public:
  static constexpr double LENGTH = 26.5;

  CutsceneIntro5();
  ~CutsceneIntro5() override;

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;

  // One straight segment from the route's start to its end, with 200-unit handles.
  BezierPath shortcut;
  Ladder* pLadder = nullptr;
  Renderable* pLadderTip = nullptr;
};
