/*
 * Replaces the spinner's text with a row of bars and applies the settings after each click. The
 * base tick steps the value before it calls onClick, so applySettings runs with the target already
 * changed.
 */
#include "frontend/MenuItemVolumeBar.h"

#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"

MenuItemVolumeBar::MenuItemVolumeBar(float x, float y, float z, std::string caption, std::string hint,
                                     int32_t* target, int32_t minimum, int32_t maximum)
    : MenuItemSpinner(x, y, z, std::move(caption), std::move(hint), target, minimum, maximum, 1) {}

MenuItemVolumeBar::~MenuItemVolumeBar() = default;

void MenuItemVolumeBar::renderValue(Vec3) {
  constexpr int32_t kCentred = FontQuad::ALIGN_CENTRE_X | FontQuad::ALIGN_CENTRE_Y;
  const std::string bar = "|";
  // A value of 3 puts bars at -84, -77 and -70; zero or less draws none.
  for (int32_t i = 0; i < *value; ++i) drawTextAt(worldPoint(BAR_START + BAR_STEP * float(i), 0.0f), colourCurrent,
                                                  kCentred, bar, true);
}

void MenuItemVolumeBar::onClick() {
  MenuItemSpinner::onClick();
  applySettings();
}
