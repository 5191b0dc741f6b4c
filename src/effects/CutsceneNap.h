#pragma once
// The ship glides in, skids to a stop, wobbles, bumps into a big asteroid and falls asleep
// against it; the narrator shouts it awake and it roars off out of the top right. 25.5 s.
#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"
#include "engine/InterpolatedValue.h"

class IntroSpaceship;

class CutsceneNap : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneNap)
public:
  static constexpr double LENGTH = 25.5;

  CutsceneNap();
  ~CutsceneNap() override;

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;

  BezierPath path;
  Renderable* asteroid = nullptr;
  // The ship's place on `path`, 0 to 1.
  InterpolatedValue progress{5, 1.0f, true};
  // Radians added to the path's direction to give the ship's heading.
  InterpolatedValue tilt{5, 1.0f, true};
};
