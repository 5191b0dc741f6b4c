/*
 * Counts down a delay, then advances the elapsed time, writes the matching alpha into the colour's
 * top byte and sets bDead once the duration is reached.
 */
#include "graphics/FadingSprite.h"

#include <algorithm>
#include <cmath>

namespace {

double lerpClamped(double from, double to, double t) { return from + (to - from) * std::clamp(t, 0.0, 1.0); }

}  // namespace

FadingSprite::FadingSprite() = default;

int FadingSprite::alphaNow() const {
  // With fadeIn 2, an elapsed time of 0.5 gives 63.75, rounded to 64.
  if (fadeIn > 0 && elapsed < fadeIn) return static_cast<int>(std::lround(lerpClamped(0, 255, elapsed / fadeIn)));
  if (fadeOut > 0 && elapsed > duration - fadeOut)
    return static_cast<int>(std::lround(lerpClamped(0, 255, (duration - elapsed) / fadeOut)));
  return 255;
}

void FadingSprite::tick(double time, double dt) {
  Renderable::tick(time, dt);
  if (delay > 0) {
    delay -= dt;
    // Time left over from the delay's last tick is not carried into elapsed.
    return;
  }
  if (elapsed < duration) elapsed += dt;
  color = (static_cast<uint32_t>(color) & 0x00FFFFFF) | static_cast<uint32_t>(alphaNow()) << 24;
  if (elapsed >= duration) bDead = 1;
}

void FadingSprite::render() {
  if (delay <= 0) Renderable::render();
}
