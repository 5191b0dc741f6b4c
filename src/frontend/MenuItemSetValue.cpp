/*
 * Lets several items share one target as a radio group: the shared integer is their only selection
 * state, so a click on one item makes the glyph leave its sibling at the next render.
 */
#include "frontend/MenuItemSetValue.h"

#include "frontend/GuiHelpers.h"

MenuItemSetValue::MenuItemSetValue(float x, float y, float z, std::string caption, std::string hint, int32_t* target,
                                   int32_t value)
    : MenuItemButton(x, y, z, std::move(caption), std::move(hint)), target(target), value(value) {
  setWidth(50);
  captionLocation = CAPTION_RIGHT;
}

MenuItemSetValue::~MenuItemSetValue() = default;

void MenuItemSetValue::onClick() {
  MenuItem::onClick();
  *target = value;
}

void MenuItemSetValue::render() {
  MenuItem::render();
  if (!bHidden && *target == value) drawTextAt(worldPoint(0.0f, 0.0f), colourCurrent, 20, gui::glyph(1), false);
}
