#pragma once
// The shared menu backdrop: a Starfield seen by a camera that drifts upwards at 16 units per
// second. Screens show it through their background link, so the drift carries from screen to
// screen.
#include "engine/ContextBlender.h"

class StarfieldBackdrop : public ContextBlender {
public:
  StarfieldBackdrop();

  void tickContents(double time, double dt) override;

  enum { DRIFT_PER_SECOND = 16 };
};
