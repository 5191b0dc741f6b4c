#pragma once
// The end card: where the victory scene's camera stopped, the studio credit fades in and out,
// then the game's logo, then the credits roll up and end with "THE END". 189 s.
#include "effects/ContextCutscene.h"

class CutsceneTheEnd : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneTheEnd)
public:
  static constexpr double LENGTH = 189.0;
  // Blank rows between the credits and the closing line.
  static constexpr int BLANK_ROWS = 7;

  CutsceneTheEnd();

  void tickContents(double t, double dt) override;

  // 14 * (W/2): where the victory scene's last camera move ends.
  static float centreX();
};
