/*
 * Draws a growing ring from one progress value, rate * timeInState. Each tick sets the outer edge,
 * the hole and the alpha from it, and ends the ring at 1. The mesh belongs to this ring and is
 * reached by casting pSkin, so the skin must stay a RingQuad.
 */
#include "effects/ShockRing.h"

#include <algorithm>

#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"
#include "graphics/RingQuad.h"

namespace {
constexpr float TEXTURE_REPEAT = 6.0f;
}

ShockRing::ShockRing(float x, float y, float z, uint32_t colour, float radius, double innerStart, double rate)
    : radius(radius), innerStart(innerStart), rate(rate) {
  auto* skin = new RingQuad(EffectDetail::isHigh() ? 64 : 32);
  skin->setSource(EffectResources::quad("ring2:0"), TEXTURE_REPEAT);
  bOwnsSkin = 1;
  setSkin(skin);
  setPosition(x, y, z);
  color = colour;
}

RingQuad* ShockRing::ring() const { return static_cast<RingQuad*>(pSkin); }

void ShockRing::tick(double time, double dt) {
  Renderable::tick(time, dt);
  double p = rate * timeInState;
  float q = static_cast<float>(std::clamp(p, 0.0, 1.0));
  float outer = radius * q;
  // A hole that would open at progress 1 or later never opens.
  double opened = innerStart < 1.0 ? (p - innerStart) / (1.0 - innerStart) : 0.0;
  // With radius 100 and innerStart 0.5, progress 0.75 gives an outer edge of 75 and a hole of 50.
  // Before innerStart the value is negative and the clamp keeps the hole shut.
  float inner = std::clamp(static_cast<float>(radius * opened), 0.0f, radius);
  ring()->buildRing(outer, inner);
  updateVisual();
  // The square holds the ring bright early on: at half progress alpha is still 191.
  color.setA(static_cast<uint32_t>(255.0f * (1.0f - q * q)));
  if (p >= 1.0) bDead = 1;
}
