#pragma once
// The victory: the beaten zidi drifts past the sun with the hero in pursuit, the final blow at
// the left edge of the view and its slow-motion replay, the victory music, the narrator's
// congratulations, then the flight past the Earth to a burger restaurant in space, where the
// hero orders an ever longer meal while the camera leaves him. 123.5 s.
#include "effects/ContextCutscene.h"

class IntroSpaceship;
class IntroZidi;

class CutsceneWin : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneWin)
public:
  static constexpr double LENGTH = 123.5;

  CutsceneWin();

  void tickContents(double t, double dt) override;

  IntroSpaceship* ship() const;
  // Three smoke bursts and spark flashes stacked left of the first view's centre, drawn behind
  // the ship, each with "explosionBoss" at the frequency factor.
  void blastSet(double smokeRate1, double smokeRate2, double sparkRate, float frequency);

  IntroZidi* zidi = nullptr;
};
