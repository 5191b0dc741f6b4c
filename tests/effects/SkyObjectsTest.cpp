/*
 * Checks how black hole, flares, pull streaks and sun change with time by ticking each one
 * directly. The two stream effects are judged by their child count, the others by scale, position
 * and rotation. Steps such as 1/8 and 1/16 s are exact in binary, so the ticks on which an object
 * dies can be counted exactly.
 */
#include "effects/BlackHole.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/BigFlare.h"
#include "effects/BlackHolePull.h"
#include "effects/EffectsFixture.h"
#include "effects/SmallFlare.h"
#include "effects/Sun.h"

namespace {

class SkyObjectsTest : public EffectsFixture {};

TEST_F(SkyObjectsTest, BlackHoleGrowsItsStreamOneStreakATickUpToTwentyFive) {
  BlackHole hole(5, 6, 0);
  hole.tick(0, 0.0);
  EXPECT_EQ(1u, hole.countChildren()) << "wanted 1 on the first tick";
  EXPECT_EQ(0x80000000u, uint32_t(static_cast<BlackHolePull*>(hole.firstChild)->color));
  uint32_t most = 0;
  for (int i = 1; i <= 400; i++) {
    uint32_t before = hole.countChildren();
    hole.tick(i * 0.01, 0.01);
    // Only growth is bounded, since streaks that end in the same tick may lower the count.
    EXPECT_LE(hole.countChildren(), before + 1) << i;
    most = std::max(most, hole.countChildren());
  }
  EXPECT_EQ(25u, most);
  EXPECT_FLOAT_EQ(2.0f, hole.scale.x) << "full size after two seconds";
  // 400 ticks of 0.01 s make 4 s, so the hole turns by -1 radian per second.
  EXPECT_FLOAT_EQ(-4.0f, hole.rotation.z);
}

TEST_F(SkyObjectsTest, BigFlareWantsRateSquaredStreaksUpToFifty) {
  BigFlare flare(0, 0, 0, 6.0);
  uint32_t most = 0;
  for (int i = 0; i < 3000; i++) {
    double t = flare.timeInState;
    flare.tick(i * 0.001, 0.001);
    // Spawning comes before the tick's age advance, so the bound uses the age before it.
    double root = 6.0 * t + 1.0;
    EXPECT_LE(flare.countChildren(), std::min(std::trunc(root * root), 50.0)) << t;
    // Below one second 6t + 1 is under 7, so its square is under 49 and at most 48 streaks are
    // wanted. The cap of 50 is reached soon after, at about t = 1.012.
    if (t < 1.0) {
      EXPECT_LE(flare.countChildren(), 48u) << t;
    }
    most = std::max(most, flare.countChildren());
  }
  EXPECT_EQ(50u, most);
  EXPECT_FLOAT_EQ(-flare.rotation.z, flare.layer.rotation.z) << "the layers turn against each other";
  EXPECT_FLOAT_EQ(flare.scale.x, flare.layer.scale.x);
}

TEST_F(SkyObjectsTest, PullStreakFallsInWithinHalfASecond) {
  EnergyPull pull(0, 0, 0, 100, 0);
  EXPECT_EQ(skin("energyPull:0"), pull.pSkin);
  EXPECT_NEAR(3.14159265f, pull.rotation.z, 1e-5);
  pull.tick(0, 0.125);  // head at 75, tail still at 100
  EXPECT_NEAR(75.0f, pull.position.x, 1e-3);
  // The streak spans 100 - 75 = 25 units, and its scale is that length over 32.
  EXPECT_NEAR(25.0f / 32.0f, pull.scale.x, 1e-4);
  pull.tick(0, 0.125);  // head in the centre
  EXPECT_NEAR(0.0f, pull.position.x, 1e-3);
  EXPECT_FALSE(pull.bDead);
  // The head is in after 0.25 s; the tail needs two more ticks, 0.5 s in all, and only then does
  // the streak die.
  EXPECT_EQ(2, ticksUntilDead(pull, 0.125));
}

TEST_F(SkyObjectsTest, SmallFlareSwellsAndLivesOneSecond) {
  SmallFlare flare(1, 2, 3);
  EXPECT_EQ(0.0f, flare.scale.x);
  for (int i = 1; i < 16; i++) {
    flare.tick(0, 0.0625);
    // Half a sine wave over the second: full size 1 at i = 8, back to 0 on the sixteenth tick,
    // which ends the flare.
    EXPECT_NEAR(std::sin(3.14159265f * i / 16), flare.scale.x, 1e-5) << i;
    EXPECT_FALSE(flare.bDead) << i;
  }
  flare.tick(0, 0.0625);
  EXPECT_TRUE(flare.bDead);
}

TEST_F(SkyObjectsTest, SunCoronaTurnsAtEveryDetailButShowsOnlyAtHigh) {
  Context context;
  // A pointer to a local, so it is cleared again before the test returns.
  t.engine->currentContext = &context;
  Sun sun;
  sun.setScale(2.0f);
  for (int detail : {EffectDetail::LOW, EffectDetail::HIGH}) {
    EffectDetail::pinForTests(detail);
    float before = sun.coronaAngle;
    sun.tick(0.0, 3.2);
    EXPECT_NEAR(before + 0.1f, sun.coronaAngle, 1e-5);
    EXPECT_NEAR(2.0f * 1.55f, sun.corona.scale.x, 1e-5);
    // The counter keeps running across renders, so the test compares differences: 1 for the sun
    // alone, 2 with its corona.
    int drawn = t.engine->frameStats[Qov::STAT_RENDERABLES_DRAWN];
    sun.render();
    EXPECT_EQ(detail == EffectDetail::HIGH ? 2 : 1, t.engine->frameStats[Qov::STAT_RENDERABLES_DRAWN] - drawn);
  }
  t.engine->currentContext = nullptr;
}

}  // namespace
