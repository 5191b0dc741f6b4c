#pragma once
// The ship wanders on a looping path in and out of view around a bobbing sign while the narrator
// asks whether the hero is lost again and the hero admits he has no idea where he is. 60 s.
#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"
#include "engine/InterpolatedValue.h"

class IntroSpaceship;

class CutsceneLost : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneLost)
public:
  static constexpr double LENGTH = 60.0;

  CutsceneLost();
  ~CutsceneLost() override;

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;

  BezierPath path;
  Renderable* pSign = nullptr;
  // The ship's place on `path` as a fraction of its length.
  InterpolatedValue progress{5, 1.0f, true};
};
