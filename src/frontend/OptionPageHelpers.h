#pragma once
// Shared steps of the option, career and network-wizard pages: the application's settings
// record and current profile, the page set-up every such page does, option items made from
// caption and hint text ids, and record flag bytes handed to check boxes.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"
#include "frontend/ScreenHelpers.h"
#include "language/TextKeys.h"

class Context;
class HstRecord;
class MenuItemButton;
class ProfileData;

namespace optionPages {

constexpr int CORNER_BUTTON_WIDTH = 160;
constexpr uint32_t SHADOW_COLOUR = 0x40000000;

// The application's settings record and the profile list's current profile.
HstRecord& settings();
ProfileData& currentProfile();
// bDeleteWhenDone and the application's backdrop as background layer.
void initPage(Context* page);
// A record flag byte as the bool a check box edits; a byte other than 0 becomes 1 first, so
// the check box only ever sees a valid bool.
bool* flagOf(uint8_t& byte);
// An item of class Item at (x, y, 0) with caption and hint by text id (NULL_TEXT: empty), the
// remaining constructor arguments after them, appended to the parent.
template <class Item, class... Args>
Item* addItem(QovBase* parent, float x, float y, int captionId, int hintId, Args... args) {
  auto* item = new Item(x, y, 0.0f, screens::text(captionId), hintId == TextId::NULL_TEXT ? "" : screens::text(hintId),
                        args...);
  parent->appendChild(item);
  return item;
}
// "BACK" (or another caption) closing the top screen at the bottom-left corner.
void addBackButton(QovBase* page, int captionId = TextId::BACK);
// A push button at the bottom-right corner (NEXT, FINISH).
MenuItemButton* addNextButton(QovBase* page, int captionId = TextId::NEXT);
// The key went up in this frame: down in the previous input frame, up now.
bool isKeyReleased(int key);

}  // namespace optionPages
