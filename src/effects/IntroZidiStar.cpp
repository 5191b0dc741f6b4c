/*
 * Stacks three skins under one transform. tick slides and tints layer C, which render draws after
 * A and before B.
 */
#include "effects/IntroZidiStar.h"

#include "effects/EffectResources.h"
#include "engine/StringHelpers.h"
#include "graphics/Texture.h"

IntroZidiStar::IntroZidiStar(int variant) : offset(2, 2.0f, true), glow(2, 0.5f, true, false) {
  offset.set(Vec3(46.0f, 24.0f, 0.0f));
  layerA.setSkin(EffectResources::skin("introZidiStar:0"));
  layerB.setSkin(EffectResources::frame(EffectResources::texture("introZidiStar"), variant + 2));
  layerC.setSkin(EffectResources::skin("introZidiStar:1"));
  updateVisual();
}

IntroZidiStar::~IntroZidiStar() = default;

void IntroZidiStar::tick(double time, double dt) {
  offset.tick(time, dt);
  layerC.position = offset.value;
  layerC.updateVisual();
  glow.tick(time, dt);
  // A glow of 0 leaves the layer white; 1 takes out the green and gives magenta.
  layerC.color = lerpColor(0xFFFFFFFF, 0xFFFF00FF, glow.value);
}

void IntroZidiStar::updateVisual() {
  // The base runs first so that the layers get the star's current xform.
  Renderable::updateVisual();
  for (Renderable* layer : {&layerA, &layerB, &layerC}) layer->setPostXform(&xform);
}

void IntroZidiStar::render() {
  layerA.render();
  layerC.render();
  layerB.render();
}
