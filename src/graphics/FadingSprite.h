#pragma once
// A sprite that waits `delay`, fades in, stays and fades out within `duration`, then dies.
#include "graphics/Renderable.h"

class FadingSprite : public Renderable {
public:
  FadingSprite();

  void tick(double time, double dt) override;
  // Not drawn during the delay.
  void render() override;

  double delay = 0.0;
  double duration = 0.0;
  double fadeIn = 0.0;
  double fadeOut = 0.0;
  double elapsed = 0.0;

private:
  int alphaNow() const;
};
