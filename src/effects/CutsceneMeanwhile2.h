#pragma once
// The Zidi-Star half built (variant 1): the narrator reports that construction runs ahead and urges
// the hero to hurry. 41 s.
#include "effects/CutsceneStarSite.h"

class CutsceneMeanwhile2 : public CutsceneStarSite {
  QOV_DECLARE_CLASS(CutsceneMeanwhile2)
public:
  static constexpr double LENGTH = 41.0;

  CutsceneMeanwhile2();

  void tickContents(double t, double dt) override;
};
