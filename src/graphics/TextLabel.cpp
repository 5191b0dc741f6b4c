/*
 * Runs a caption through delay, display and expiry, with tick advancing the clock and setting the
 * alpha, and render drawing only while the caption is due. Text layout is left to the font.
 */
#include "graphics/TextLabel.h"

#include <algorithm>

#include "graphics/FontQuad.h"

TextLabel::TextLabel(float x, float y, float z, const std::string& text, FontQuad* font, uint32_t color)
    : font(font), text(text) {
  position = Vec3(x, y, z);
  this->color = color;
  updateVisual();
}

void TextLabel::tick(double, double dt) {
  if (delay > 0.0) {
    delay -= dt;
    if (delay > 0.0) return;
  }
  if (elapsed >= duration) {
    if (bAutoDelete) bDead = 1;
    return;
  }
  elapsed = std::min(elapsed + dt, duration);
  // Without fades the caller's alpha stays; with one, it is overwritten by a value from 0 to 255.
  if (fadeIn <= 0.0 && fadeOut <= 0.0) return;
  float alpha = 255.0f;
  // Fade-in wins where the two overlap. For a duration of 4 and a fadeOut of 1, elapsed 3.5 gives
  // alpha 127.
  if (elapsed < fadeIn)
    alpha = static_cast<float>(elapsed / fadeIn) * 255.0f;
  else if (elapsed > duration - fadeOut)
    alpha = static_cast<float>((duration - elapsed) / fadeOut) * 255.0f;
  color.setA(static_cast<uint32_t>(static_cast<int32_t>(alpha)));
}

void TextLabel::render() {
  if (bHidden || delay > 0.0 || elapsed >= duration) return;
  if (!bShadow) {
    font->drawText(this, alignment, text);
    return;
  }
  // The shadow fades with the text at about a quarter of its alpha: 128 gives 32.
  uint32_t shadowAlpha = static_cast<uint32_t>(color.getA() / 255.0f * 64.0f);
  font->drawTextShadowed(this, alignment, text, 0.0f, -4.0f, 0.0f, shadowAlpha << 24);
}

Rect TextLabel::area() const {
  const FontQuad::Size size = font->measureText(text, nullptr);
  float left = position.x, top = position.y;
  if (alignment & FontQuad::ALIGN_RIGHT) left -= float(size.width);
  if (alignment & FontQuad::ALIGN_CENTRE_X) left -= float(size.width / 2);
  // y grows upwards, so these bits raise the top edge above position.
  if (alignment & FontQuad::ALIGN_CENTRE_Y) top += float(font->maxHeight / 2);
  if (alignment & FontQuad::ALIGN_BOTTOM) top += float(font->maxHeight);
  if (alignment & FontQuad::ALIGN_TYPICAL_BOTTOM) top += float(font->typicalHeight);
  return Rect{left, top, left + float(size.width), top - float(font->maxHeight)};
}
