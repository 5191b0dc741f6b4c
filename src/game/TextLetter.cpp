/*
 * Animates one glyph from the time in its state: scale 0 until the delay has passed, a sine-shaped
 * pop, then full size with a closing fade. Scale and position are derived afresh from basePosition
 * at each step, so no error accumulates.
 */
#include "game/TextLetter.h"

#include <algorithm>
#include <cmath>

#include "graphics/Skin.h"

namespace {

constexpr float POP_PEAK = 1.414f;
constexpr float POP_ANGLE = 2.356194496154785f;

}  // namespace

TextLetter::TextLetter(Skin* glyph, float x, float y, float z, float height, double delay, double duration)
    : delay(delay), duration(duration), height(height) {
  bSkipVisibility = 1;
  setSkin(glyph);
  basePosition = Vec3(x + glyphWidth() * 0.5f, y, z);
}

float TextLetter::glyphWidth() const { return pSkin ? pSkin->width : 0.0f; }

void TextLetter::tick(double time, double dt) {
  QovBase::tick(time, dt);
  const double t = timeInState;
  const double end = delay + duration;
  if (end < t) {
    bDead = 1;
    return;
  }
  if (!pSkin) return;
  float s = 1.0f;
  if (t < delay + POP_TIME) {
    const float p = std::clamp(static_cast<float>((t - delay) / POP_TIME), 0.0f, 1.0f);
    // The sine peaks at p = 2/3 and ends at 135 degrees, where 1.414 * 0.7071 gives about 1, so
    // the settled size follows without a jump.
    s = POP_PEAK * std::sin(p * POP_ANGLE);
  } else {
    const float q = std::clamp(static_cast<float>((t - (end - FADE_TIME)) / FADE_TIME), 0.0f, 1.0f);
    // The fade is squared, slow at first: halfway through, q = 0.5 still leaves alpha 191.
    color.setA(static_cast<uint32_t>(255.0f - 255.0f * q * q));
  }
  scale.x = scale.y = s;
  const float w = glyphWidth();
  position = basePosition + Vec3(-w * 0.5f * s, height * s, 0.0f);
  updateVisual();
}
