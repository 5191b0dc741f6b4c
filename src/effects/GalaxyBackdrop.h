#pragma once
// The still galaxy picture with coloured glints twinkling over it, one every 0.1 to 1 s, within
// 90 % of the half-size round the screen centre.
#include "engine/QovBase.h"

class GalaxyBackdrop : public QovBase {
public:
  GalaxyBackdrop();

  void tick(double time, double dt) override;

  double nextGlintTime = 0.0;
};
