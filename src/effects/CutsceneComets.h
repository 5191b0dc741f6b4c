#pragma once
// The hero's ship flies right with the camera following; four comets overtake it, it slows down
// spinning three times, the narrator explains that the comets travel faster than light and the
// hero should ride along with them; at the end the ship leaves to the right. 87.001 s.
#include "effects/ContextCutscene.h"

class IntroSpaceship;

class CutsceneComets : public ContextCutscene {
  QOV_DECLARE_CLASS(CutsceneComets)
public:
  static constexpr double LENGTH = 87.001;
  static constexpr int COMETS = 4;

  CutsceneComets();

  void tickContents(double t, double dt) override;

  // Four comets just beyond the left edge of the view, 100 units apart, nearest (largest) first.
  void cometBurst();
  // The ship's position over the span [from, to) between kFrom and kTo halves of the display
  // width on the x axis.
  void flyShip(double from, double to, float kFrom, float kTo, int curve);
  // The heading during the spin from 8.001 s: three turns clockwise, slowing down.
  static float spinHeading(double t);

  // The ship (the speaker).
  IntroSpaceship* ship() const;
};
