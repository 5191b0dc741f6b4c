/*
 * Polls for a newly pressed key or button on each tick with the pointer over the item and writes
 * its code through keyCode. Keys come from the input's key table and mouse buttons from comparing
 * two mouse states, joined into one code range by findKeyHit.
 */
#include "frontend/MenuItemKeyBinding.h"

#include "engine/Qov.h"
#include "frontend/HstRecord.h"
#include "frontend/OptionPageHelpers.h"
#include "input/QovInput.h"

namespace {
constexpr int kMouseButtonCount = 4;
constexpr int32_t kMenuItemKeyBindingCentred = 0x14;

// Bit 0x80 marks a button as down; set now but not in the previous state means a fresh press, so
// holding a button counts once.
bool isMouseButtonHit(const QovInput& input, int button) {
  return (input.mouseState.rgbButtons[button] & 0x80) && !(input.prevMouseState.rgbButtons[button] & 0x80);
}
}  // namespace

MenuItemKeyBinding::MenuItemKeyBinding(float x, float y, float z, std::string caption, std::string hint,
                                       int32_t* keyCode)
    : MenuItem(x, y, z, std::move(caption), std::move(hint)), keyCode(keyCode) {}

MenuItemKeyBinding::~MenuItemKeyBinding() = default;

int MenuItemKeyBinding::findKeyHit() {
  const QovInput* input = qov->input;
  if (!input) return 0;
  // The input's key table never holds the mouse slots; its buttons come from the mouse state.
  for (int k = 0; k < KEY_MOUSE_BUTTON0; ++k)
    if (input->isKeyHit(k)) return k;
  for (int button = 0; button < kMouseButtonCount; ++button)
    if (isMouseButtonHit(*input, button)) return KEY_MOUSE_BUTTON0 + button;
  return 0;
}

void MenuItemKeyBinding::unbindEverywhere(HstRecord& record, int32_t code) {
  for (int32_t& binding : record.keyBindings)
    if (binding == code) binding = 0;
}

void MenuItemKeyBinding::tick(double t, double dt) {
  MenuItem::tick(t, dt);
  // Tests the pointer itself rather than bHovered, so an item that is merely selected does not
  // capture keys.
  if (!isPointerInside()) return;
  const int k = findKeyHit();
  if (k == 0 || k == KEY_ESCAPE) return;
  // Must come before the assignment: when keyCode points into the same record and already holds k,
  // this clears it and the next line restores it.
  unbindEverywhere(optionPages::settings(), k);
  *keyCode = k;
}

void MenuItemKeyBinding::renderValue(Vec3 at) {
  const int32_t code = *keyCode;
  // Guards the index into keyNames; a code outside the table draws nothing.
  if (!qov->input || code < 0 || code >= QovInput::KEY_COUNT) return;
  drawTextAt(at, colourCurrent, kMenuItemKeyBindingCentred, qov->input->keyNames[code], true);
}
