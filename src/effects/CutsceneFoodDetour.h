#pragma once
// A road sign to food floats in space; the hungry hero turns off towards it, the narrator calls
// him back, they argue and he flies on grumbling. 60 s.
#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"
#include "engine/InterpolatedValue.h"

class IntroSpaceship;

class CutsceneFoodDetour : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneFoodDetour)
public:
  static constexpr double LENGTH = 60.0;

  CutsceneFoodDetour();
  ~CutsceneFoodDetour() override;

  void tickContents(double t, double dt) override;

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  BezierPath path;
  Renderable* sign = nullptr;
  // Fraction of the path's length the ship has reached.
  InterpolatedValue pathProgress{5, 1.0f, true};
};
