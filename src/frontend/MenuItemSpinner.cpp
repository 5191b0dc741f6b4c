/*
 * Turns a mouse press over the item into a clamped change of the caller's integer, and draws the
 * value with an arrow for each direction still open. tick steps the value before it calls onClick,
 * so an override of onClick already reads the new number. Text goes through valueText, which
 * caches what the virtual formatValue returns; a subclass changes the wording there and keeps the
 * caching.
 */
#include "frontend/MenuItemSpinner.h"

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"
#include "input/QovInput.h"
#include "language/Language.h"

namespace {
constexpr float kHotSpotInset = 24.0f;
constexpr float kHotSpotRadius = 26.0f;
}  // namespace

MenuItemSpinner::MenuItemSpinner(float x, float y, float z, std::string caption, std::string hint, int32_t* value,
                                 int32_t minimum, int32_t maximum, int32_t step)
    : MenuItem(x, y, z, std::move(caption), std::move(hint)),
      value(value),
      minimum(minimum),
      maximum(maximum),
      step(step) {}

MenuItemSpinner::~MenuItemSpinner() = default;

void MenuItemSpinner::tick(double t, double dt) {
  MenuItem::tick(t, dt);
  if (bDisabled || !bHovered || !qov->input || !qov->input->isMouseButtonHit()) return;
  stepByPointer();
  onClick();
}

void MenuItemSpinner::stepByPointer() {
  Context* context = qov->currentContext;
  if (context) {
    float w = pSkin->width;
    // The spot centres lie 24 inside each end: at width 200 they are at -76 and 76. Below width
    // 100 the two circles overlap, and a press inside both adds and subtracts the same step.
    if (context->pointer.isWithin(worldPoint(-w / 2 + kHotSpotInset, 0.0f), kHotSpotRadius)) *value -= step;
    if (context->pointer.isWithin(worldPoint(w / 2 - kHotSpotInset, 0.0f), kHotSpotRadius)) *value += step;
  }
  // Clamping follows the step, so with a maximum of 10 and a step of 3, a value of 9 goes to 12
  // and then back to 10.
  if (*value < minimum) *value = minimum;
  if (*value > maximum) *value = maximum;
}

void MenuItemSpinner::render() {
  MenuItem::render();
  if (bDisabled || highlight <= 0.0) return;
  uint32_t arrows = gui::withAlpha(colourHover, uint32_t(int32_t(255.0 * highlight)));
  FontQuad* medium = gui::font("fontMedium");
  float offset = pSkin->width / 2 - 15.0f;
  if (*value > minimum) medium->print(position.x - offset, position.y, position.z, arrows, 0x12, gui::glyph(7));
  if (*value < maximum) medium->print(position.x + offset, position.y, position.z, arrows, 0x18, gui::glyph(8));
}

void MenuItemSpinner::renderValue(Vec3 at) { renderValueText(at, valueText()); }

const std::string& MenuItemSpinner::valueText() {
  const int language = qov->language ? qov->language->currentLanguage : -1;
  // The language is part of the key because an override of formatValue may return different text
  // for the same number.
  if (shownLanguage != language || shownValue != *value) {
    shownText = formatValue(*value);
    shownValue = *value;
    shownLanguage = language;
  }
  return shownText;
}

std::string MenuItemSpinner::formatValue(int32_t shown) const { return stringFormat("%d", shown); }

void MenuItemSpinner::renderValueText(const Vec3& at, const std::string& text) {
  drawTextAt(at, colourCurrent, 0x14, text, true);
}
