/*
 * Builds a textured ring with a caption as its child, then turns and fades the ring from elapsed.
 * The caption runs its own fade from the same duration and FADE, given to it once in the
 * constructor, so a later change of duration here does not reach it.
 */
#include "effects/WarningStrip.h"

#include <cmath>
#include <numbers>

#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"
#include "frontend/GameApplication.h"
#include "graphics/RingQuad.h"
#include "graphics/TextLabel.h"

namespace {
constexpr float STRIP_LENGTH = 256.0f;

FontQuad* captionFont() {
  return application ? application->fontSmallOutline : EffectResources::font("fontSmallOutline");
}
}  // namespace

float WarningStrip::repeatCount(float radius) {
  // Radius 100 gives 628.3 / 256 = 2.45 copies, cut to 2.25.
  return std::trunc(2 * std::numbers::pi_v<float> * radius / STRIP_LENGTH * 4) / 4;
}

WarningStrip::WarningStrip(float x, float y, float z, float radius, uint32_t colour, const std::string& text) {
  auto* ring = new RingQuad(EffectDetail::isHigh() ? 64 : 32);
  Quad* strip = EffectResources::quad("warningStrip:0");
  ring->setSource(strip, repeatCount(radius));
  // The band straddles the radius: a strip 32 high at radius 100 runs from 116 in to 84.
  ring->buildRing(radius + strip->height / 2, radius - strip->height / 2);
  bOwnsSkin = 1;
  setSkin(ring);
  setPosition(x, y, z);
  color = colour;
  auto* caption = new TextLabel(x, y, z, text, captionFont(), colour);
  caption->alignment = 5 | 0x10;
  caption->bShadow = false;
  caption->duration = duration;
  caption->fadeIn = FADE;
  caption->fadeOut = FADE;
  appendChild(caption);
}

void WarningStrip::tick(double time, double dt) {
  Renderable::tick(time, dt);
  rotation.z += static_cast<float>(dt / 8);
  updateVisual();
  double alpha = 255.0;
  // Alpha is 127 both at 0.25 s and at 2.75 s of three seconds. It uses the time before this step,
  // so the first tick gives 0.
  if (elapsed < FADE)
    alpha = 255.0 * elapsed / FADE;
  else if (duration - elapsed < FADE)
    alpha = 255.0 * (duration - elapsed) / FADE;
  color.setA(static_cast<uint32_t>(alpha));
  elapsed += dt;
  if (elapsed > duration) bDead = 1;
}

void WarningStrip::render() {
  Renderable::render();
  QovBase::render();
}
