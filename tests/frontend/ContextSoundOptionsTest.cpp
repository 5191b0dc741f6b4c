#include "frontend/ContextSoundOptions.h"

#include <gtest/gtest.h>

#include "frontend/HstRecord.h"
#include "frontend/MenuItemVolumeBar.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextSoundOptionsTest : public OptionPageFixture {
protected:
  // Items at x = 64, 256 wide: the arrows' hot spots 104 from the centre.
  static constexpr float kX = 64.0f, kArrow = 104.0f;
};

// A press on a volume bar writes the record and applies the settings at once.
TEST_F(ContextSoundOptionsTest, VolumeBarsApplyOnEveryPress) {
  const struct {
    float y;
    int32_t HstRecord::*field;
    int32_t before;
    float arrow;
    int32_t after;
  } cases[] = {
      {50.0f, &HstRecord::soundVolume, 24, +kArrow, 24},  // clamped at the top
      {50.0f, &HstRecord::soundVolume, 24, -kArrow, 23},
      {0.0f, &HstRecord::musicVolume, 0, -kArrow, 0},     // clamped at the bottom
      {0.0f, &HstRecord::musicVolume, 15, +kArrow, 16},
  };
  ContextSoundOptions* page = open(new ContextSoundOptions);
  EXPECT_EQ(page->soundVolumeItem->maximum, ContextSoundOptions::VOLUME_MAX);
  for (const auto& c : cases) {
    settings().*c.field = c.before;
    markFramePeriod();
    clickAt(kX + c.arrow, c.y);
    EXPECT_EQ(settings().*c.field, c.after) << c.y << " " << c.before;
    EXPECT_TRUE(settingsApplied()) << c.y << " " << c.before;
    EXPECT_TRUE(takeClickSound());
  }
}

TEST_F(ContextSoundOptionsTest, QualityAndMusicSwitchAreStoredAndLeavingApplies) {
  open(new ContextSoundOptions);
  settings().soundQuality = 1;
  clickAt(kX + kArrow, 100.0f);
  EXPECT_EQ(settings().soundQuality, 2);
  clickAt(kX + kArrow, 100.0f);
  EXPECT_EQ(settings().soundQuality, 2) << "Very high is the last";
  clickAt(-39.0f, -50.0f);
  EXPECT_EQ(settings().bInGameMusic, 0);
  markFramePeriod();
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  EXPECT_TRUE(settingsApplied());
}

}  // namespace
