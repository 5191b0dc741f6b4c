#pragma once
// The hero's ship curves in from the lower left to a billboard floating in space, stops in front
// of it and reminisces with the narrator, then curves away out of the top of the screen. 40 s.
#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"
#include "engine/InterpolatedValue.h"

class IntroSpaceship;

class CutsceneBillboard : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneBillboard)
public:
  static constexpr double LENGTH = 40.0;

  CutsceneBillboard();
  ~CutsceneBillboard() override;

  void tickContents(double t, double dt) override;

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  BezierPath route;
  Renderable* billboard = nullptr;
  // Fraction of the route's length the ship has reached.
  InterpolatedValue routeProgress{5, 1.0f, true};
};
