/*
 * Checks a muzzle flash on its own: which flare sheet and start scale the constructor picks, how
 * ticks shrink it until it dies, and that a frame the sheet lacks stops the program.
 */
#include "effects/MuzzleFlash.h"

#include <gtest/gtest.h>

#include "effects/EffectsFixture.h"

namespace {

class MuzzleFlashTest : public EffectsFixture {};

TEST_F(MuzzleFlashTest, ScaleAboveTwoUsesTheBigFlareAtHalfScale) {
  struct Case { float scale; int frame; const char* skin; float startScale; };
  // The limit is strict: 2.0 keeps the small sheet and its frame 3, while 2.01 takes frame 0 of
  // the big one at 2.01 / 2 = 1.005.
  for (Case c : {Case{2.0f, 3, "flareSmall:3", 2.0f}, Case{2.01f, 3, "flareBig:0", 1.005f},
                 Case{1.0f, 0, "flareSmall:0", 1.0f}, Case{3.0f, 0, "flareBig:0", 1.5f}}) {
    MuzzleFlash flash(1, 2, 3, 0xFF00FF00, c.scale, 1.0, c.frame);
    EXPECT_EQ(skin(c.skin), flash.pSkin) << c.scale;
    EXPECT_FLOAT_EQ(c.startScale, flash.startScale) << c.scale;
    EXPECT_EQ(0xFF00FF00u, uint32_t(flash.color));
    EXPECT_EQ(Vec3(1, 2, 3), flash.position);
  }
}

TEST_F(MuzzleFlashTest, ShrinksWithAFlickerAndLivesOneOverRate) {
  MuzzleFlash flash(0, 0, 0, 0xFFFFFFFF, 1.0f, 2.5, 0);
  double dt = 0.01;
  // 39 ticks of 0.01 at rate 2.5 bring progress to 0.975, so the flash must still live.
  for (int i = 1; i <= 39; i++) {
    flash.tick(0, dt);
    float p = std::min(flash.progress, 1.0f);
    float plain = flash.startScale * (1.0f - p);
    EXPECT_GE(flash.scale.x, plain * 0.75f - 1e-6f) << i;
    EXPECT_LT(flash.scale.x, plain * 1.25f + 1e-6f) << i;
    EXPECT_FALSE(flash.bDead) << i;
  }
  int more = ticksUntilDead(flash, dt);
  EXPECT_GE(more, 1) << "progress passes 1 just after 0.4 s";
  EXPECT_LE(more, 2);
}

TEST_F(MuzzleFlashTest, FrameOutsideTheFlareSheetIsFatal) {
  std::string text = fatalText([] { MuzzleFlash(0, 0, 0, 0xFFFFFFFF, 1.0f, 1.0, 4); });
  EXPECT_NE(std::string::npos, text.find("Assertion failed.")) << text;
}

}  // namespace
