/*
 * Checks a flash made of a shrinking flare and child sparks: how its colour argument tints both,
 * and when it ends. The flash dies only when its flare has shrunk away and no sparks are left.
 */
#include "effects/SparkFlash.h"

#include <gtest/gtest.h>


#include "effects/EffectsFixture.h"
#include "graphics/Spark.h"
#include "support/Pi.h"

namespace {

class SparkFlashTest : public EffectsFixture {};

TEST_F(SparkFlashTest, ColourChoosesSparkFrameAndFlareTint) {
  struct Case { uint32_t colour; const char* sparkSkin; uint32_t sparkColour, flareColour; };
  // Colour 0 selects the defaults, white sparks with frame 1 and an orange flare; another colour
  // tints sparks and flare alike and uses frame 0.
  for (Case c : {Case{0, "spark:1", 0xFFFFFFFF, 0xFFFF4000}, Case{0xFFFF0080, "spark:0", 0xFFFF0080, 0xFFFF0080}}) {
    SparkFlash flash(4, 10, 20, 0, 100, 200, 0, 2 * PI, c.colour, 1.0, 2.0f);
    EXPECT_EQ(skin("flareBig:0"), flash.pSkin);
    EXPECT_EQ(c.flareColour, uint32_t(flash.color));
    ASSERT_EQ(4u, flash.countChildren());
    for (BasicLink* node = flash.firstChild; node; node = node->next) {
      auto* spark = static_cast<Spark*>(node);
      EXPECT_EQ(skin(c.sparkSkin), spark->pSkin);
      EXPECT_EQ(c.sparkColour, uint32_t(spark->color));
      EXPECT_EQ(Vec3(10, 20, 0), spark->start);
    }
  }
}

TEST_F(SparkFlashTest, FlareShrinksInAQuarterSecondButWaitsForItsSparks) {
  SparkFlash flash(3, 0, 0, 0, 50, 100, 0, 2 * PI, 0, 0.5, 4.0f);
  flash.tick(0, 0.125);
  EXPECT_FLOAT_EQ(2.0f, flash.scale.x);
  flash.tick(0, 0.125);
  // The flare shrinks evenly from 4 to 0 in 0.25 s, although the sparks run at rate 0.5.
  EXPECT_FLOAT_EQ(0.0f, flash.scale.x);
  EXPECT_FALSE(flash.bDead) << "sparks at rate 0.5 still fly";
  EXPECT_EQ(3u, flash.countChildren());
  int ticks = ticksUntilDead(flash, 0.05);
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(0u, flash.countChildren());
}

TEST_F(SparkFlashTest, FlashWithoutSparksEndsWithItsFlare) {
  SparkFlash flash(0, 0, 0, 0, 50, 100, 0, 2 * PI, 0, 2.0, 0.4f);
  // Four ticks of 1/16 s: the flare takes 0.25 s here too, at rate 2.0 and another size.
  EXPECT_EQ(4, ticksUntilDead(flash, 0.0625)) << "t reaches 1 at 0.25 s";
}

}  // namespace
