#pragma once
// A sun with a slowly turning, pulsing corona behind it (the corona only at High detail). The
// scene sets its position and scale.
#include "graphics/Renderable.h"

class Sun : public Renderable {
public:
  Sun();

  // Turns and sizes the corona only (no state time, no children).
  void tick(double time, double dt) override;
  void render() override;

  Renderable corona;
  float coronaAngle = 0.0f;
};
