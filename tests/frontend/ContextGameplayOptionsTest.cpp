/*
 * Opens the gameplay options page, clicks its two check boxes and follows the bytes they edit in
 * the settings record, then leaves through the BACK button.
 */
#include "frontend/ContextGameplayOptions.h"

#include <gtest/gtest.h>

#include "frontend/HstRecord.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextGameplayOptionsTest : public OptionPageFixture {};

// Each check box flips its own byte of the record; the page applies nothing when it closes.
TEST_F(ContextGameplayOptionsTest, CheckBoxesWriteTheirBytesAndClosingAppliesNothing) {
  const struct {
    float y;
    // A pointer to member lets one loop check a different byte for each box.
    uint8_t HstRecord::*field;
    uint8_t before;
  } cases[] = {{0.0f, &HstRecord::bInGameHelp, 1}, {-50.0f, &HstRecord::bAllowCheats, 0}};
  ContextGameplayOptions* page = open(new ContextGameplayOptions);
  EXPECT_TRUE(page->bDeleteWhenDone);
  EXPECT_EQ(page->background, app->backdrop);
  for (const auto& c : cases) {
    ASSERT_EQ(settings().*c.field, c.before);
    clickAt(0.0f, c.y);
    EXPECT_EQ(settings().*c.field, uint8_t(!c.before)) << c.y;
    // The second click tests the way back: bInGameHelp goes 1, 0, 1.
    clickAt(0.0f, c.y);
    EXPECT_EQ(settings().*c.field, c.before) << c.y;
  }
  markFramePeriod();
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen) << "BACK closed the page";
  EXPECT_FALSE(settingsApplied());
}

}  // namespace
