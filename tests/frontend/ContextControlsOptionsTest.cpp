/*
 * Drives the two controls pages with simulated pointer and key input and reads the outcome from
 * the settings record. A test opens a page on the fixture's screen stack, acts at fixed positions
 * measured from the screen centre and compares fields of the record. Edits land in the record at
 * once, while the mouse speed changes when the first page closes, so the last test checks the two
 * stages apart.
 */
#include "frontend/ContextControlsOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/ContextControls2Options.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemKeyBinding.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextControlsOptionsTest : public OptionPageFixture {
protected:
  // Column centres, 146 in from the edges of an 800 wide screen with its origin in the middle: x =
  // -254 and x = 254.
  static constexpr float kLeft = 146.0f - 400.0f, kRight = 400.0f - 146.0f;
};

// Where each binding item stands and which field of the record it edits.
TEST_F(ContextControlsOptionsTest, BindingItemsEditTheirPlayersFields) {
  const struct {
    bool bSecondPage;
    float x, y;
    // Slot in keyBindings. The second page uses the first page's constant plus one, so the two
    // slots of one action are neighbours.
    int index;
  } cases[] = {
      {false, kLeft, 150.0f, HstRecord::KEY_UP},         {false, kLeft, 100.0f, HstRecord::KEY_DOWN},
      {false, kLeft, 50.0f, HstRecord::KEY_LEFT},        {false, kLeft, 0.0f, HstRecord::KEY_RIGHT},
      {false, kLeft, -50.0f, HstRecord::KEY_FIRE},       {false, kLeft, -100.0f, HstRecord::KEY_MISSILE},
      {false, kRight, 150.0f, HstRecord::KEY_CHAT},      {true, 0.0f, 150.0f, HstRecord::KEY_UP + 1},
      {true, 0.0f, 100.0f, HstRecord::KEY_DOWN + 1},     {true, 0.0f, 50.0f, HstRecord::KEY_LEFT + 1},
      {true, 0.0f, 0.0f, HstRecord::KEY_RIGHT + 1},      {true, 0.0f, -50.0f, HstRecord::KEY_FIRE + 1},
      {true, 0.0f, -100.0f, HstRecord::KEY_MISSILE + 1},
  };
  for (const auto& c : cases) {
    Context* page = c.bSecondPage ? static_cast<Context*>(open(new ContextControls2Options))
                                  : static_cast<Context*>(open(new ContextControlsOptions));
    pointAt(c.x, c.y);
    // Pointing at the item is enough to select it, and the key typed next becomes its binding. The
    // record holds 0x58 for F12, which is not SDL's own scancode for that key (69).
    type(SDL_SCANCODE_F12);
    EXPECT_EQ(settings().keyBindings[c.index], 0x58) << c.x << " " << c.y;
    // The finished page has to leave the stack before the next case opens another one in its
    // place.
    page->bDone = 1;
    frame();
  }
}

TEST_F(ContextControlsOptionsTest, FixedControlsAreDisabledAndShowTheirKeys) {
  ContextControlsOptions* page = open(new ContextControlsOptions);
  const struct {
    int captionId, hintId;
  } cases[] = {{TextId::CONTROLSINGAMEMENU, TextId::CONTROLSINGAMEMENUHINT},
               {TextId::CONTROLSEMERGENCY, TextId::CONTROLSEMERGENCYHINT}};
  for (const auto& c : cases) {
    MenuItem* item = itemCaptioned(page, qov->language->get(c.captionId));
    ASSERT_NE(item, nullptr) << c.captionId;
    EXPECT_TRUE(item->bDisabled);
    EXPECT_EQ(item->disabledHint, qov->language->get(c.hintId));
  }
  const std::vector<std::string> labels = labelTexts(page);
  EXPECT_NE(std::find(labels.begin(), labels.end(), qov->input->keyNames[1]), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Ctrl-Alt-X"), labels.end());
}

// Sensitivity reaches the mouse speed when the page closes, not while the second page covers
// it; the swap switch writes its byte.
TEST_F(ContextControlsOptionsTest, SecondPageOpensAboveAndOnlyClosingApplies) {
  ContextControlsOptions* page = open(new ContextControlsOptions);
  // A known start value: one step up gives 3, and the mouse speed of 1.25 expected at the end
  // belongs to that 3.
  settings().controlSensitivity = 2;
  clickAt(kRight + 72.0f, -50.0f);  // 192 wide: the arrow 72 from the centre
  EXPECT_EQ(settings().controlSensitivity, 3);
  clickAt(kRight + 71.0f, -100.0f);  // 50 wide, its right end with the column's 192 wide items
  EXPECT_EQ(settings().bSwapMouseButtons, 1);
  markFramePeriod();
  clickAt(kRight, -250.0f);
  frame();
  ASSERT_NE(topAs<ContextControls2Options>(), nullptr);
  EXPECT_FALSE(settingsApplied()) << "covering the page applies nothing";
  // The same spot is clicked twice. The first click closes the second page, the next one reaches
  // the first page, which is on top again.
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), page);
  EXPECT_FALSE(settingsApplied()) << "the second page applies nothing";
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  ASSERT_TRUE(settingsApplied());
  EXPECT_DOUBLE_EQ(qov->input->mouseSpeed, 1.25);
}

}  // namespace
