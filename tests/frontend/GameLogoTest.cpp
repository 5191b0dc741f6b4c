/*
 * Steps the logo through its opening seconds to check the subtitle's unfolding and the glow's
 * pulse, then reads drawn pixels to check the subtitle switch and that the parts move with the
 * logo.
 */
#include "frontend/GameLogo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/WidgetFixture.h"

namespace {

using GameLogoTest = WidgetFixture;

TEST_F(GameLogoTest, SubtitleUnfoldsBetweenTheSecondAndThirdSecond) {
  GameLogo* logo = add(new GameLogo(true));
  EXPECT_EQ(logo->subtitle.position.y, -130.0f);
  frames(10, 0.1);
  EXPECT_EQ(logo->subtitle.scale.y, 0.0f);
  frames(15, 0.1);  // 2.5 s
  // Half way through the unfolding second the scale is already 0.75, where a linear one would give
  // 0.5.
  EXPECT_NEAR(logo->subtitle.scale.y, 0.75f, 1e-4);
  EXPECT_EQ(logo->subtitleGlow.scale.y, logo->subtitle.scale.y);
  frames(10, 0.1);
  EXPECT_EQ(logo->subtitle.scale.y, 1.0f);
  double pulse = 0.75 + 0.25 * std::sin(2.0 * screen->time);
  EXPECT_EQ(logo->titleGlow.color.getA(), uint32_t(255.0 * pulse));
}

TEST_F(GameLogoTest, SubtitleIsDrawnOnlyWhenAskedFor) {
  for (bool show : {false, true}) {
    GameLogo* logo = add(new GameLogo(show));
    frames(35, 0.1);
    EXPECT_EQ(pixelAt(0, 0), 0xFFFFFFu) << show;
    EXPECT_EQ(pixelAt(0, -130) == 0xFFFFFFu, show) << show;
    logo->setPosition(0, 100, 0);
    frame();
    EXPECT_EQ(pixelAt(0, 100), 0xFFFFFFu) << "the parts follow the logo's transform";
    EXPECT_EQ(pixelAt(0, -30) == 0xFFFFFFu, show);
    // Removed before the next pass, whose pixels must come from its own logo alone.
    logo->bDead = 1;
    frame();
  }
}

}  // namespace
