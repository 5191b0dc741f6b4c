/*
 * Checks buttons that each carry a fixed value and share one target integer. A press writes the
 * button's value, and a button shows itself as chosen by comparing the target with its own value,
 * so the buttons need no knowledge of each other.
 */
#include "frontend/MenuItemSetValue.h"

#include <gtest/gtest.h>

#include "support/WidgetFixture.h"

namespace {

using MenuItemSetValueTest = WidgetFixture;

TEST_F(MenuItemSetValueTest, ButtonsOnOneTargetActLikeRadioButtons) {
  int32_t difficulty = 0;
  MenuItemSetValue* easy = add(new MenuItemSetValue(-100, 0, 0, "", "", &difficulty, 0));
  MenuItemSetValue* hard = add(new MenuItemSetValue(100, 0, 0, "", "", &difficulty, 2));
  EXPECT_EQ(easy->pSkin->width, 50.0f);
  EXPECT_EQ(easy->captionLocation, MenuItem::CAPTION_RIGHT);
  pointAt(0, 200);
  frame();
  // The selection glyph (a white block in the caption colour) lights the chosen button's centre.
  EXPECT_EQ(pixelAt(-100, 0), 0x80C0FFu);
  EXPECT_NE(pixelAt(100, 0), 0x80C0FFu);

  pointAt(100, 0);
  click();
  EXPECT_EQ(difficulty, 2);
  EXPECT_TRUE(hard->wasClicked());
  EXPECT_FALSE(easy->wasClicked());
  pointAt(0, 200);
  // Half a second lets the hover glow fade, so the glyph is back in the plain caption colour.
  frame(0.5);
  EXPECT_NE(pixelAt(-100, 0), 0x80C0FFu);
  EXPECT_EQ(pixelAt(100, 0), 0x80C0FFu);

  difficulty = 0;
  frame();
  EXPECT_EQ(pixelAt(-100, 0), 0x80C0FFu) << "the glyph follows the target whoever changes it";
  EXPECT_NE(pixelAt(100, 0), 0x80C0FFu);
}

}  // namespace
