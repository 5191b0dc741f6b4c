/*
 * Checks how a control is bound to a key by pressing it while the pointer is over the item. Each
 * item writes through a pointer into the settings' shared keyBindings array, where a code may
 * belong to one control only, so a capture also clears the former owner to 0. Keyboard, joystick
 * and mouse input share one range of codes, and the lowest code that is down is taken.
 */
#include "frontend/MenuItemKeyBinding.h"

#include <gtest/gtest.h>

#include "frontend/HstRecord.h"
#include "input/QovInput.h"
#include "support/OptionPageFixture.h"

namespace {

// The codes as stored in keyBindings; they are not SDL scancodes, which the tests use only to
// produce the input.
constexpr int kUp = 200, kSpace = 57, kLeftShift = 42, kT = 20, kA = 30;

class MenuItemKeyBindingTest : public OptionPageFixture {
protected:
  MenuItemKeyBinding* addBinding(float y, int index) {
    return add(new MenuItemKeyBinding(0.0f, y, 0.0f, "Binding", "", &settings().keyBindings[index]));
  }
  int32_t& binding(int index) { return settings().keyBindings[index]; }
};

// A key pressed over the item binds it there and unbinds every other control that had it,
// of either player or the chat key.
TEST_F(MenuItemKeyBindingTest, CapturedKeyMovesFromEveryOtherControl) {
  // In each row the key belongs by default to formerOwner, so taking it for target must empty that
  // slot.
  const struct {
    int target;
    SDL_Scancode key;
    int code;
    int formerOwner;
  } cases[] = {
      {HstRecord::KEY_FIRE, SDL_SCANCODE_UP, kUp, HstRecord::KEY_UP},
      {HstRecord::KEY_FIRE + 1, SDL_SCANCODE_SPACE, kSpace, HstRecord::KEY_FIRE},
      {HstRecord::KEY_UP + 1, SDL_SCANCODE_T, kT, HstRecord::KEY_CHAT},
      {HstRecord::KEY_CHAT, SDL_SCANCODE_A, kA, HstRecord::KEY_LEFT + 1},
  };
  for (const auto& c : cases) {
    // The previous row left its former owner unbound, so the defaults are restored before the next
    // key moves.
    settings().setDefaults();
    MenuItemKeyBinding* item = addBinding(0.0f, c.target);
    pointAt(0.0f, 0.0f);
    type(c.key);
    EXPECT_EQ(binding(c.target), c.code) << c.code;
    EXPECT_EQ(binding(c.formerOwner), 0) << c.code;
    int holders = 0;
    // Counts the whole array, which also catches a duplicate in a slot the row does not name.
    for (int32_t code : settings().keyBindings) holders += code == c.code;
    EXPECT_EQ(holders, 1) << c.code;
    // The items of all rows share one place; an old one left there would capture the next key as
    // well.
    item->destroy();
    frame();
  }
}

TEST_F(MenuItemKeyBindingTest, EscapeAndKeysAwayFromTheItemChangeNothing) {
  addBinding(0.0f, HstRecord::KEY_FIRE);
  pointAt(0.0f, 0.0f);
  type(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(binding(HstRecord::KEY_FIRE), kSpace);
  pointAt(0.0f, 200.0f);
  type(SDL_SCANCODE_UP);
  EXPECT_EQ(binding(HstRecord::KEY_FIRE), kSpace);
  EXPECT_EQ(binding(HstRecord::KEY_UP), kUp);
}

TEST_F(MenuItemKeyBindingTest, LowestCodeOfOneFrameWins) {
  addBinding(0.0f, HstRecord::KEY_FIRE);
  pointAt(0.0f, 0.0f);
  // Both presses are queued before one frame runs, so the item sees 42 and 200 down together and
  // takes 42.
  pushKey(SDL_SCANCODE_UP, true);
  pushKey(SDL_SCANCODE_LSHIFT, true);
  frame();
  EXPECT_EQ(binding(HstRecord::KEY_FIRE), kLeftShift);
  EXPECT_EQ(binding(HstRecord::KEY_UP), kUp) << "the higher code was not taken";
}

// Mouse buttons are bound as codes 308 to 311, read from the mouse state.
TEST_F(MenuItemKeyBindingTest, MouseButtonsBindTheirCodes) {
  const struct {
    Uint8 button;
    int code;
  } cases[] = {{SDL_BUTTON_LEFT, 308}, {SDL_BUTTON_RIGHT, 309}, {SDL_BUTTON_MIDDLE, 310}};
  addBinding(0.0f, HstRecord::KEY_MISSILE);
  pointAt(0.0f, 0.0f);
  for (const auto& c : cases) {
    pushMouseButton(c.button, true);
    frame();
    // The release gets its own frame. With the left button still down, its code 308 would win over
    // 309 in the next row.
    pushMouseButton(c.button, false);
    frame();
    EXPECT_EQ(binding(HstRecord::KEY_MISSILE), c.code);
    EXPECT_EQ(qov->input->keyNames[c.code].empty(), false);
  }
}

TEST_F(MenuItemKeyBindingTest, JoystickAndKeyboardCodesAreFoundUpToTheMouseSlots) {
  // The table entries beyond the keyboard count like keys (joystick buttons 272..303).
  qov->input->keys[280] = 0x80;
  EXPECT_EQ(MenuItemKeyBinding::findKeyHit(), 280);
  // With 30 and 280 both down the search reports 30. Once both are cleared it returns 0, which
  // stands for no key and matches the value of an unbound control.
  qov->input->keys[30] = 0x80;
  EXPECT_EQ(MenuItemKeyBinding::findKeyHit(), 30);
  qov->input->keys[30] = qov->input->keys[280] = 0;
  EXPECT_EQ(MenuItemKeyBinding::findKeyHit(), 0);
}

}  // namespace
