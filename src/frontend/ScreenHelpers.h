#pragma once
// Shared steps of the menu screens: texts by id, the title and hint labels, opening a screen on
// top of the screen stack, and screens of other parts of the front end made by class name.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class Context;
class TextLabel;

namespace screens {

// Hint lines: "fontSmall", this colour, starting at the anchor, no shadow.
constexpr uint32_t HINT_COLOUR = 0xFF406080;
constexpr int32_t ALIGN_START = 2;
constexpr int32_t ALIGN_TITLE = 0x14;  // centred horizontally and vertically
constexpr int32_t ALIGN_LABEL = 5;     // a TextLabel's own default

// The text of that id in the current language.
std::string text(int id);
// The current language's text of that id with its first "%s" replaced by the value (the text is
// never used as a format).
std::string textWith(int id, const std::string& value);
// The screen's title: the text in "fontLarge", white, centred at (0, H/2 - 50, 0).
TextLabel* addTitle(QovBase* screen, int id, int32_t alignment = ALIGN_TITLE);
// A hint line at (x, y, 0).
TextLabel* addHint(QovBase* screen, float x, float y, const std::string& text);
// A button of class Item (a MenuItemButton or one of its kind) with that caption and an empty
// hint, appended to the parent; width 0 keeps the item's own width.
template <class Item>
Item* addButton(QovBase* parent, float x, float y, int captionId, int width = 0) {
  auto* item = new Item(x, y, 0.0f, text(captionId), "");
  if (width > 0) item->setWidth(width);
  parent->appendChild(item);
  return item;
}
// Adds the screen on top of the screen stack that `from` stands in; without a stack (or
// without a screen) nothing happens and the screen is deleted. True when it was added.
bool open(QovBase* from, Context* screen);
// A new screen of the registered class of that name; null, with one WARNING line, when no such
// screen class is registered.
Context* createByName(const char* className);
// The screen beneath `screen` among its parent's children; null when it is the first.
Context* screenBelow(Context* screen);

}  // namespace screens
