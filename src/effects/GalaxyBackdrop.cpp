/*
 * Adds the picture as first child and appends glints as time passes, each tick comparing the clock
 * with the next due time.
 */
#include "effects/GalaxyBackdrop.h"

#include "effects/EffectResources.h"
#include "effects/PropFrames.h"
#include "effects/SmallFlare.h"
#include "frontend/GuiHelpers.h"
#include "graphics/Renderable.h"

GalaxyBackdrop::GalaxyBackdrop() {
  auto* picture = new Renderable;
  picture->setSkin(EffectResources::skin("galaxy:0"));
  appendChild(picture);
}

void GalaxyBackdrop::tick(double time, double dt) {
  QovBase::tick(time, dt);
  if (nextGlintTime >= time) return;
  // Zero means nothing is scheduled yet, so the first tick just sets a time and shows no glint.
  if (nextGlintTime != 0.0) {
    const float r1 = PropFrames::randomFraction();
    const float r2 = PropFrames::randomFraction();
    // On a screen 1280 wide, x falls between -576 and 576.
    const float x = (1.8f * r2 - 0.9f) * static_cast<float>(gui::screenWidth() / 2);
    const float y = (1.8f * r1 - 0.9f) * static_cast<float>(gui::screenHeight() / 2);
    appendChild(SmallFlare::glint(x, y, 0.0f));
  }
  nextGlintTime = time + 0.1 + 0.9 * PropFrames::randomFraction();
}
