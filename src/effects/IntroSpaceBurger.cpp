/*
 * Draws one of two skins at a time: tick hides the other by scene time, and updateVisual passes
 * the burger's transform to both.
 */
#include "effects/IntroSpaceBurger.h"

#include <cmath>

#include "effects/EffectResources.h"

IntroSpaceBurger::IntroSpaceBurger() {
  layers[0].setSkin(EffectResources::skin("spaceBurger:0"));
  layers[1].setSkin(EffectResources::skin("spaceBurger:1"));
  updateVisual();
}

IntroSpaceBurger::~IntroSpaceBurger() = default;

void IntroSpaceBurger::tick(double time, double) {
  // At time 3, floor(1.5) is 1, so layer 0 shows; from 0 up to 2 layer 1 shows.
  const bool bEven = static_cast<long long>(std::floor(time / 2.0)) % 2 == 0;
  layers[0].bHidden = bEven ? 1 : 0;
  layers[1].bHidden = bEven ? 0 : 1;
}

void IntroSpaceBurger::updateVisual() {
  Renderable::updateVisual();
  for (Renderable& layer : layers) layer.setPostXform(&xform);
}

void IntroSpaceBurger::render() {
  for (Renderable& layer : layers) layer.render();
}
