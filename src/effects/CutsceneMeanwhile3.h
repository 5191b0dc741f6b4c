#pragma once
// The Zidi-Star almost complete (variant 2): the narrator warns that Earth won't stand a chance and
// sends the hero back. 45 s.
#include "effects/CutsceneStarSite.h"

class CutsceneMeanwhile3 : public CutsceneStarSite {
  QOV_DECLARE_CLASS(CutsceneMeanwhile3)
public:
  static constexpr double LENGTH = 45.0;

  CutsceneMeanwhile3();

  void tickContents(double t, double dt) override;
};
