/*
 * Keeps at most one line of text as child objects, which setText discards and rebuilds. The
 * bLetters flag picks the form: one fading label, or letters whose start delays spread over one
 * second. The layer's tick watches for an empty child list to end the layer itself.
 */
#include "game/TextLayer.h"

#include "game/TextLetter.h"
#include "graphics/FontQuad.h"
#include "graphics/Quad.h"
#include "graphics/TextLabel.h"

namespace {

constexpr int32_t LABEL_ALIGNMENT = FontQuad::ALIGN_CENTRE_X | FontQuad::ALIGN_BOTTOM;
constexpr double LABEL_FADE = 1.0;

}  // namespace

TextLayer::TextLayer(FontQuad* font, float x, float y, float z, bool bLetters)
    : font(font), position(x, y, z), bLetters(bLetters) {}

void TextLayer::tick(double time, double dt) {
  QovBase::tick(time, dt);
  // An empty child list counts as finished text, so with bAutoRelease set a layer must get its
  // text before its first tick.
  if (bAutoRelease && !firstChild) bDead = 1;
}

void TextLayer::setText(const std::string& text, double seconds) {
  destroyChildren();
  if (text.empty()) return;
  if (bLetters)
    addLetters(text, seconds);
  else
    addLabel(text, seconds);
}

void TextLayer::addLabel(const std::string& text, double seconds) {
  TextLabel* label = new TextLabel(position.x, position.y, position.z, text, font, 0xFFFFFFFF);
  label->alignment = LABEL_ALIGNMENT;
  label->bShadow = false;
  // The fade time is added to the requested time: 3 s asked gives a label of 4 s.
  label->duration = seconds + LABEL_FADE;
  label->fadeIn = LABEL_FADE;
  label->fadeOut = LABEL_FADE;
  appendChild(label);
}

void TextLayer::addLetters(const std::string& text, double seconds) {
  const int32_t width = font->measureText(text, nullptr).width;
  float penX = position.x - static_cast<float>(width / 2);
  const int32_t n = font->countSymbols(text);
  // Delays stay below 1 s whatever the length: 4 symbols start at 0, 0.25, 0.5 and 0.75 s.
  const double step = n > 0 ? 1.0 / n : 0.0;
  const float height = static_cast<float>(font->typicalHeight);
  size_t at = 0;
  int index = 0;
  for (int32_t code; (code = FontQuad::nextSymbol(text, at)) >= 0; index++) {
    const FontQuad::SymbolData* symbol = font->record(code);
    const double delay = index * step;
    appendChild(new TextLetter(symbol ? symbol->pGlyphQuad : nullptr, penX, position.y, position.z, height, delay,
                               seconds));
    // The accent shares its base letter's delay and duration, so both pop and fade together.
    if (symbol && symbol->pAccentQuad)
      appendChild(new TextLetter(symbol->pAccentQuad, penX + static_cast<float>(symbol->accentOffsetX),
                                 position.y + static_cast<float>(symbol->accentOffsetY), position.z, height, delay,
                                 seconds));
    penX += static_cast<float>(font->advanceOf(code));
  }
}
