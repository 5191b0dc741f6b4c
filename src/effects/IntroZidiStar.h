#pragma once
// A three-layer star whose middle layer slides by offset and turns from white to magenta with
// glow; all layers follow the star's transform.
#include "engine/InterpolatedValue.h"
#include "engine/InterpolatedVector.h"
#include "graphics/Renderable.h"

class IntroZidiStar : public Renderable {
public:
  // variant 0..3 picks frame variant + 2 of "introZidiStar" for layer B.
  explicit IntroZidiStar(int variant);
  ~IntroZidiStar() override;

  void tick(double time, double dt) override;
  void render() override;
  void updateVisual() override;

  InterpolatedVector offset;
  InterpolatedValue glow;
  Renderable layerA;
  Renderable layerB;
  Renderable layerC;
};
