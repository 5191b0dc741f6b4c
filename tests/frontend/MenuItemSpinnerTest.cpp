/*
 * Checks the number spinner and the text selector, which steps the same way but shows a language
 * text numbered base plus value. Both work on the caller's integer through a pointer: a press near
 * either end steps it, then the result is clamped to the range. The arrows and the shown text are
 * derived from that integer, so they must follow changes made from outside too.
 */
#include "frontend/MenuItemSpinner.h"

#include <gtest/gtest.h>

#include "frontend/MenuItemTextSelector.h"
#include "language/Language.h"
#include "support/WidgetFixture.h"

namespace {

using MenuItemSpinnerTest = WidgetFixture;

// A 256-wide spinner at the origin: hot spots at x = -104 and x = 104, strictly within 26.
TEST_F(MenuItemSpinnerTest, PressesStepAndClampWithoutWrapping) {
  struct Case {
    int start, min, max, step;
    float x;
    int expected;
  };
  // From 98 a step of 5 gives 103, which is clamped to 100. x = 78 is exactly 26 from the hot spot
  // at 104 and misses, while 79 is 25 away and hits. The last row presses between the hot spots:
  // nothing steps, but the clamp still lifts -3 to 0.
  const Case cases[] = {
      {5, 0, 10, 1, 104, 6},    {5, 0, 10, 1, -104, 4},  {10, 0, 10, 1, 104, 10}, {0, 0, 10, 1, -104, 0},
      {98, 0, 100, 5, 104, 100}, {5, 0, 10, 1, 0, 5},     {5, 0, 10, 1, 129, 5},   {5, 0, 10, 1, 78, 5},  {5, 0, 10, 1, 79, 6},
      {-3, 0, 10, 1, 0, 0},
  };
  for (const Case& c : cases) {
    int value = c.start;
    MenuItemSpinner* spinner = add(new MenuItemSpinner(0, 0, 0, "", "", &value, c.min, c.max, c.step));
    pointAt(c.x, 0);
    click();
    EXPECT_EQ(value, c.expected) << c.start << " at " << c.x;
    // The item reaches 128 to each side, so only the row at x = 129 misses it altogether.
    EXPECT_EQ(spinner->wasClicked(), c.x < 128) << "every press on the item clicks, " << c.x;
    takeClickSound();
    // Retires this spinner, since the next row puts another on the same spot.
    spinner->bDead = 1;
  }
}

TEST_F(MenuItemSpinnerTest, OverlappingHotSpotsStepDownThenUp) {
  int value = 3;
  MenuItemSpinner* spinner = add(new MenuItemSpinner(0, 0, 0, "", "", &value, 0, 10, 2));
  // At width 60 the hot spots move to x = -6 and x = 6, so a press at 0 lies within 26 of both.
  // Starting from 0 the value goes to -2 and back to 0; a clamp between the two steps would have
  // ended at 2.
  spinner->setWidth(60);
  pointAt(0, 0);
  click();
  EXPECT_EQ(value, 3);
  value = 0;
  click();
  EXPECT_EQ(value, 0) << "down and up are both applied before the clamp";
}

TEST_F(MenuItemSpinnerTest, DisabledSpinnerIgnoresPresses) {
  int value = 5;
  MenuItemSpinner* spinner = add(new MenuItemSpinner(0, 0, 0, "", "", &value, 0, 10, 1));
  spinner->bDisabled = 1;
  pointAt(104, 0);
  click();
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(spinner->wasClicked());
  EXPECT_FALSE(takeClickSound());
}

TEST_F(MenuItemSpinnerTest, ArrowsShowOnlyWhereTheValueCanMove) {
  // Arrows: glyph 7 left-aligned at x = -113, glyph 8 right-aligned at x = 113 (8 px wide each).
  struct Case {
    int value;
    bool left, right;
  };
  for (const Case& c : {Case{5, true, true}, Case{10, true, false}, Case{0, false, true}}) {
    int value = c.value;
    MenuItemSpinner* spinner = add(new MenuItemSpinner(0, 0, 0, "", "", &value, 0, 10, 1));
    pointAt(0, 10);
    // After 0.3 seconds the glow is complete, so the item draws in colourHover alone. Setting that
    // to red then makes a lit arrow easy to tell from the frame.
    frame(0.3);
    spinner->colourHover = 0xFFFF0000;
    frame();
    // x = -109 and x = 109 are the middles of the two 8-pixel arrow glyphs, which span -113 to
    // -105 and 105 to 113.
    EXPECT_EQ(pixelAt(-109, 0) == 0xFF0000u, c.left) << c.value;
    EXPECT_EQ(pixelAt(109, 0) == 0xFF0000u, c.right) << c.value;
    spinner->bDead = 1;
    pointAt(300, 250);
  }
}

TEST_F(MenuItemSpinnerTest, SelectorShowsTheTextOfBasePlusValue) {
  int value = 1;
  MenuItemTextSelector* selector = add(new MenuItemTextSelector(0, 0, 0, "", "", &value, 0, 2, 441));
  EXPECT_EQ(selector->step, 1);
  pointAt(300, 250);
  frame();
  // "No" (442) in 8-pixel glyphs is 2 glyphs wide; "Yes" (441) is three: its left end is lit.
  EXPECT_NE(pixelAt(-11, 0), 0x80C0FFu);
  value = 0;
  frame();
  // Centred on 0, three glyphs span -12 to 12 but two only -8 to 8, so x = -11 is lit for "Yes"
  // and dark for "No".
  EXPECT_EQ(pixelAt(-11, 0), 0x80C0FFu);
  pointAt(104, 0);
  click();
  click();
  EXPECT_EQ(value, 2);
  click();
  EXPECT_EQ(value, 2) << "the selector clamps like the spinner";
}

// The shown text is kept between frames; it must still follow the value, whoever changes it,
// and the language.
TEST_F(MenuItemSpinnerTest, ValueTextFollowsTheValueAndTheLanguage) {
  int value = 7, choice = 0;
  MenuItemSpinner* spinner = add(new MenuItemSpinner(0, 50, 0, "", "", &value, -20, 20, 1));
  MenuItemTextSelector* selector = add(new MenuItemTextSelector(0, -50, 0, "", "", &choice, 0, 1, 441));
  const Language& texts = *qov->language;
  frame();
  EXPECT_EQ(spinner->valueText(), "7");
  EXPECT_EQ(selector->valueText(), texts.get(Language::ENGLISH, 441));
  value = -12;
  choice = 1;
  frame();
  EXPECT_EQ(spinner->valueText(), "-12");
  EXPECT_EQ(selector->valueText(), texts.get(Language::ENGLISH, 442));
  // If both languages had the same text, the check after the switch would pass even with a stale
  // cached text.
  ASSERT_STRNE(texts.get(Language::GERMAN, 442), texts.get(Language::ENGLISH, 442));
  qov->language->setCurrentLanguage(Language::GERMAN);
  frame();
  EXPECT_EQ(selector->valueText(), texts.get(Language::GERMAN, 442));
  qov->language->setCurrentLanguage(Language::ENGLISH);
}

}  // namespace
