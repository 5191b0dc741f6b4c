/*
 * Clicks through the graphics options page and checks that its items edit the settings record at
 * once, while the engine takes the values over when the page closes. The tests set a known start
 * value in the record, click an arrow or check box at its fixed position and read the field back.
 * Covering the page with another screen must not count as closing it.
 */
#include "frontend/ContextGraphicsOptions.h"

#include <gtest/gtest.h>

#include "frontend/ContextMenuScreen.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemTextSelector.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextGraphicsOptionsTest : public OptionPageFixture {
protected:
  // The panel's items stand at x = W/4 + 80 (160 wide: arrows 56 from the centre) and W/4 + 25.
  static constexpr float kPanelItemX = 280.0f, kArrow = 56.0f, kCheckX = 225.0f;
};

TEST_F(ContextGraphicsOptionsTest, VideoModeOffersTheSmallestModeOnlyWithTheDebugModeUnlocked) {
  const struct {
    bool bDebugLocked;
    int32_t lowest;
  } cases[] = {{true, 1}, {false, 0}};
  for (const auto& c : cases) {
    qov->bDebugLocked = c.bDebugLocked;
    settings().videoMode = 1;
    ContextGraphicsOptions* page = open(new ContextGraphicsOptions);
    EXPECT_EQ(page->videoModeItem->minimum, c.lowest);
    EXPECT_EQ(page->videoModeItem->maximum, 3);
    // One step down from mode 1: with a minimum of 1 the value stays, with a minimum of 0 it
    // reaches 0.
    clickAt(kPanelItemX - kArrow, 110.0f);
    EXPECT_EQ(settings().videoMode, c.lowest);
    page->bDone = 1;
    frame();
  }
  // Puts back the locked state that the last case cleared.
  qov->bDebugLocked = true;
}

TEST_F(ContextGraphicsOptionsTest, ItemsWriteTheRecordAtOnceAndLeavingAppliesIt) {
  open(new ContextGraphicsOptions);
  // Frame-rate limit: steps of 5 up to 125.
  settings().maxFps = 115;
  // From 115 the clicks give 120, then 125, and the third is held at the limit.
  for (int32_t expected : {120, 125, 125}) {
    clickAt(kPanelItemX + kArrow, 60.0f);
    EXPECT_EQ(settings().maxFps, expected);
  }
  const struct {
    float y;
    uint8_t HstRecord::*field;
  } flags[] = {{-40.0f, &HstRecord::bVSync}, {-90.0f, &HstRecord::bBilinearFilter}, {-140.0f, &HstRecord::bShowFps}};
  for (const auto& f : flags) {
    const uint8_t before = settings().*f.field;
    clickAt(kCheckX, f.y);
    EXPECT_EQ(settings().*f.field, uint8_t(!before)) << f.y;
  }
  // Detail, caption above, at (-W/4, 0).
  settings().detail = 1;
  // The left arrow, 104 from the item's centre at x = -200.
  clickAt(-200.0f - 104.0f, 0.0f);
  EXPECT_EQ(settings().detail, 0);
  markFramePeriod();
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  ASSERT_TRUE(settingsApplied()) << "closing the page applies the settings";
  // The limit of 125 left by the clicks above becomes a frame period of 0.008 s.
  EXPECT_DOUBLE_EQ(qov->timer.period, 1.0 / 125.0);
  EXPECT_FALSE(qov->pQovGraphics->bTextShadows) << "detail 0 turns the text shadows off";
}

TEST_F(ContextGraphicsOptionsTest, BeingCoveredAppliesNothing) {
  open(new ContextGraphicsOptions);
  markFramePeriod();
  open(new ContextMenuScreen);
  EXPECT_FALSE(settingsApplied());
}

}  // namespace
