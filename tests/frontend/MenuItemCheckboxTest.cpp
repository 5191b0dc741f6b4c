/*
 * Exercises a checkbox that holds a pointer to the caller's bool. Simulated presses must flip the
 * bool, raise the click flag and play the click sound, while direct changes to the bool must show
 * up in the next drawn frame.
 */
#include "frontend/MenuItemCheckbox.h"

#include <gtest/gtest.h>

#include "support/WidgetFixture.h"

namespace {

using MenuItemCheckboxTest = WidgetFixture;

TEST_F(MenuItemCheckboxTest, EachPressOverAnEnabledBoxFlipsItOnce) {
  bool value = false;
  MenuItemCheckbox* box = add(new MenuItemCheckbox(0, 0, 0, "sound", "", &value));
  EXPECT_EQ(box->pSkin->width, 50.0f);
  pointAt(0, 0);
  mouseButton(true);
  EXPECT_TRUE(value);
  EXPECT_TRUE(box->wasClicked());
  EXPECT_TRUE(takeClickSound());
  frames(3);
  mouseButton(false);
  EXPECT_TRUE(value) << "holding the button flips it once";
  click();
  EXPECT_FALSE(value) << "a second press flips it back";
  EXPECT_TRUE(box->wasClicked());

  // The flag was cleared by the check above, so a true result below could only come from the press
  // on the disabled box.
  box->bDisabled = 1;
  click();
  EXPECT_FALSE(value);
  EXPECT_FALSE(box->wasClicked());
  box->bDisabled = 0;

  pointAt(0, 100);
  click();
  EXPECT_FALSE(value) << "a press beside the box does nothing";
}

TEST_F(MenuItemCheckboxTest, TickMarkShowsTheTarget) {
  bool value = false;
  add(new MenuItemCheckbox(0, 0, 0, "", "", &value));
  // Parked off the item, so the hover glow does not shift the mark's colour.
  pointAt(300, 250);
  frame();
  uint32_t frameColour = pixelAt(0, 0);
  value = true;
  frame();
  EXPECT_EQ(pixelAt(0, 0), 0x80C0FFu) << "the mark is drawn in the item's colour over the frame";
  EXPECT_NE(frameColour, 0x80C0FFu);
}

}  // namespace
