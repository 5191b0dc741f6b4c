#pragma once
// A space burger that changes its picture every two seconds of scene time.
#include "graphics/Renderable.h"

class IntroSpaceBurger : public Renderable {
public:
  IntroSpaceBurger();
  ~IntroSpaceBurger() override;

  void tick(double time, double dt) override;
  void render() override;
  // The layers follow the burger's transform.
  void updateVisual() override;

  Renderable layers[2];
};
