/*
 * Keeps no state of its own: tick flips the caller's bool and render reads it back, so outside
 * changes show as well.
 */
#include "frontend/MenuItemCheckbox.h"

#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "input/QovInput.h"

MenuItemCheckbox::MenuItemCheckbox(float x, float y, float z, std::string caption, std::string hint, bool* target)
    : MenuItem(x, y, z, std::move(caption), std::move(hint)), target(target) {
  setWidth(WIDTH);
}

MenuItemCheckbox::~MenuItemCheckbox() = default;

void MenuItemCheckbox::tick(double t, double dt) {
  MenuItem::tick(t, dt);
  if (bHovered && !bDisabled && qov->input && qov->input->isMouseButtonHit()) {
    *target = !*target;
    // Follows the flip, so an onClick override already sees the new value.
    onClick();
  }
}

void MenuItemCheckbox::render() {
  MenuItem::render();
  // The hidden test is needed again because the base's early return ends only the base's drawing.
  if (bHidden || !*target) return;
  drawTextAt(worldPoint(0.0f, 0.0f), colourCurrent, 0x14, gui::glyph(1), false);
}
