#pragma once
// The Zidi-Star one stage further built (variant 3), left of the origin, with a grand-opening
// sign and the zidi music; the narrator sends the hero on the final dash. 47 s.
#include "effects/CutsceneStarSite.h"

class CutsceneMeanwhile4 : public CutsceneStarSite {
  QOV_DECLARE_CLASS(CutsceneMeanwhile4)
public:
  static constexpr double LENGTH = 47.0;

  CutsceneMeanwhile4();

  void tickContents(double t, double dt) override;
};
