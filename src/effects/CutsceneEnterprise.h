#pragma once
// The camera rises from far below while the hero's ship, its engine at double power, races up
// past a large starship and leaves at the top; the starship's crew then argue in speech bubbles
// of their own. 39.001 s.
#include <string>

#include "effects/ContextCutscene.h"
#include "engine/BezierPath.h"

class IntroSpaceship;

class CutsceneEnterprise : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneEnterprise)
public:
  static constexpr double LENGTH = 39.001;

  CutsceneEnterprise();
  ~CutsceneEnterprise() override;

  void tickContents(double t, double dt) override;

  // One line of the starship's crew: a bubble at (x + 0.3 (W/2), y, z), mirrored for x < 0,
  // and the "speechBeep" sound.
  void sayAt(const std::string& text, double duration, float x, float y, float z);

  // The ship (the speaker).
  IntroSpaceship* ship() const;

  BezierPath route;
  Renderable* starship = nullptr;
};
