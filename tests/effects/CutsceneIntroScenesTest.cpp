// The three scenes that start the story: the galaxy map, the egg attack above the Earth and the
// star behind the sun. Screen 800 x 600: W/2 = 400, H/2 = 300.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "effects/CutsceneIntro1.h"
#include "effects/CutsceneIntro2.h"
#include "effects/CutsceneIntro3.h"
#include "effects/EggSplat.h"
#include "effects/GalaxyBackdrop.h"
#include "effects/IntroBoss.h"
#include "effects/IntroSpaceBurger.h"
#include "effects/IntroSpaceship.h"
#include "effects/IntroZidiStar.h"
#include "effects/StoryScenesFixture.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"

namespace {
constexpr float CUTSCENE_INTRO_SCENES_TEST_PI = std::numbers::pi_v<float>;
}

class CutsceneIntro1Test : public StoryScenesFixture {};

TEST_F(CutsceneIntro1Test, NarratorNamesGalaxyAndHomeThenABubblePointsAtTheRouteEnd) {
  CutsceneIntro1 scene;
  EXPECT_EQ(scene.pMusic, theme);
  // Stopping at 5.4 and 5.6 brackets the first narration, which shows that it waits for its moment
  // and does not start with the scene.
  runUntil(scene, 5.4);
  EXPECT_EQ(narration(scene), "");
  runUntil(scene, 5.6);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEINTRO1X1));
  runUntil(scene, 9.9);
  EXPECT_EQ(scene.pStage->countChildren(), 1u);  // the galaxy only
  // One long tick has to fire both the second narration and the bubble, so neither may depend on
  // the clock stopping near its time.
  step(scene, 2.0);  // 9.9 -> 11.9 crosses 10.5 and 11.5
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEINTRO1X2));
  ASSERT_EQ(scene.pStage->countChildren(), 2u);
  SpeechBubble* bubble = newest(scene);
  EXPECT_EQ(bubble->style, 1);
  EXPECT_EQ(joined(*bubble), flat(text(TextId::CUTSCENEINTRO1X3)));
  Vec3 end;
  // Parameter 1 is the far end of the route. The expected place is computed from the curve itself,
  // so the test still holds if the route's points are changed.
  scene.route.evaluateNormalized(end, 1.0f, nullptr);
  EXPECT_FLOAT_EQ(bubble->position.x, end.x - 15.0f);
  EXPECT_FLOAT_EQ(bubble->position.y, end.y);
  EXPECT_TRUE(takeSound(popSound));
  // A clock that stands still fires nothing again.
  step(scene, 0.0);
  EXPECT_EQ(scene.pStage->countChildren(), 2u);
  EXPECT_FALSE(takeSound(popSound));
}

class CutsceneIntro2Test : public StoryScenesFixture {};

TEST_F(CutsceneIntro2Test, EarthSitsOnTheBottomEdgeAndTheShipDriftsRightThenBack) {
  CutsceneIntro2 scene;
  const float e = scene.getCameraMover()->eye.z;
  // Found by position among the children: the scene adds the Earth next to last and the burger
  // last. Adding another figure after them would break both casts.
  auto* earth = static_cast<Renderable*>(QovBase::fromLink(scene.pStage->lastChild->prev));
  // The Earth lies 100 behind the plane z = 0, where the half height of the view is 300. Seen from
  // height e, that half height grows by (e + 100) / e, so an eye at 600, for example, would need y
  // = -350 to meet the bottom edge.
  EXPECT_FLOAT_EQ(earth->position.y, -300.0f * (e + 100.0f) / e);
  EXPECT_FLOAT_EQ(earth->position.z, -100.0f);
  auto* burger = static_cast<IntroSpaceBurger*>(QovBase::fromLink(scene.pStage->lastChild));
  EXPECT_FLOAT_EQ(burger->position.x, 900.0f);
  EXPECT_FLOAT_EQ(scene.getCameraMover()->eye.x, -800.0f);
  EXPECT_FLOAT_EQ(scene.ship()->thrust.speed, 0.5f);
  struct Case {
    double t;
    float x;
  };
  // Back on the ease-in curve from 92 s (halfway at 94.5 s); after 97 s the drift places it at
  // its right-hand end again, under the black screen.
  for (const Case& c : {Case{0.1, 0.0f}, Case{60.1, 725.0f}, Case{91.9, 725.0f}, Case{94.5, 512.65f},
                        Case{97.5, 725.0f}}) {
    runUntil(scene, c.t);
    // The way back runs from 725 to 0 between 92 and 97 s. Halfway, the ease-in curve has covered
    // 1 - cos(PI / 4) = 0.293 of it, which leaves 725 * 0.707 = 512.65.
    EXPECT_NEAR(scene.ship()->position.x, c.x, 0.5f) << c.t;
    EXPECT_FLOAT_EQ(scene.ship()->position.y, -50.0f) << c.t;
  }
  EXPECT_NEAR(scene.ship()->heading, CUTSCENE_INTRO_SCENES_TEST_PI, 1e-4f);  // turned around between 91 and 92 s
}

TEST_F(CutsceneIntro2Test, TwoEggsFlyInAndTheNearOneSplatsWhereItIs) {
  CutsceneIntro2 scene;
  runUntil(scene, 15.0);
  // Counted before the eggs exist, as the baseline for the check that only the splat is left.
  const size_t before = scene.pStage->countChildren();
  runUntil(scene, 17.6, 0.05);
  ASSERT_NE(scene.eggA, nullptr);
  ASSERT_NE(scene.eggB, nullptr);
  struct Case {
    Renderable* egg;
    float x, y, scale;
  };
  // Halfway: s = 0.5.
  for (const Case& c : {Case{scene.eggA, -400.0f, 225.0f, 0.125f}, Case{scene.eggB, -200.0f, 150.0f, 0.25f}}) {
    EXPECT_NEAR(c.egg->position.x, c.x, 0.5f);
    EXPECT_NEAR(c.egg->position.y, c.y, 0.5f);
    EXPECT_NEAR(c.egg->scale.x, c.scale, 1e-3f);
  }
  // The spin follows the scene's clock, not the age of the egg: 2 * 17.6 is the full scene time.
  // The other egg turns the opposite way.
  EXPECT_NEAR(scene.eggA->rotation.z, 2.0f * 17.6f, 1e-3f);
  EXPECT_LT(scene.eggB->rotation.z, 0.0f);
  runUntil(scene, 20.05, 0.05);
  // Copied now because the next tick clears eggB. That tick may still move the egg a little, hence
  // the tolerance of 1 in the comparison with the splat.
  const Vec3 last = scene.eggB->position;
  step(scene, 0.1);
  EXPECT_EQ(scene.eggA, nullptr);
  EXPECT_EQ(scene.eggB, nullptr);
  auto* splat = static_cast<EggSplat*>(QovBase::fromLink(scene.pStage->lastChild));
  EXPECT_FLOAT_EQ(splat->scale.x, 1.25f);
  EXPECT_NEAR(splat->position.x, last.x, 1.0f);  // eggB's place, not eggA's
  EXPECT_TRUE(takeSound(sound("eggSplat")));
  // The scene's pointers are cleared in the tick of the splat itself; the children are counted one
  // tick later, when both eggs have left the tree and the splat remains.
  step(scene, 0.1);
  EXPECT_EQ(scene.pStage->countChildren(), before + 1);  // both eggs removed
}

TEST_F(CutsceneIntro2Test, AClockJumpOverTheFlightSplatsTheEggWhereItWasMade) {
  CutsceneIntro2 scene;
  runUntil(scene, 14.0);
  const size_t before = scene.pStage->countChildren();
  // The eggs are launched and splatted within the same tick, so launching must come before
  // splatting in the script, and the splat has to cope with eggs that have not flown yet.
  step(scene, 7.0);  // 14 -> 21: made and splatted in one tick (the long tick also ends the splat)
  EXPECT_EQ(scene.eggA, nullptr);
  EXPECT_EQ(scene.eggB, nullptr);
  EXPECT_TRUE(takeSound(sound("eggSplat")));
  step(scene, 0.1);
  EXPECT_EQ(scene.pStage->countChildren(), before);
  // Unflown eggs splat at the place a new figure stands, the origin.
  scene.launchEggs();
  // Called directly, because the splat from the long tick is already gone and its place can no
  // longer be read.
  scene.splatEgg();
  auto* splat = static_cast<EggSplat*>(QovBase::fromLink(scene.pStage->lastChild));
  EXPECT_FLOAT_EQ(splat->position.x, 0.0f);
  EXPECT_FLOAT_EQ(splat->position.y, 0.0f);
}

class CutsceneIntro3Test : public StoryScenesFixture {};

TEST_F(CutsceneIntro3Test, StarSignAndShipStartWhereTheSceneSetsThem) {
  CutsceneIntro3 scene;
  EXPECT_FLOAT_EQ(scene.star->position.x, -1800.0f);
  // Mirrored left to right by the negative x scale.
  EXPECT_FLOAT_EQ(scene.star->scale.x, -1.0f);
  EXPECT_FLOAT_EQ(scene.getCameraMover()->eye.x, -400.0f);
  // A heading of PI faces left, the way the ship travels in this scene: from about 0 at 1 s to
  // -1400 at 6 s.
  EXPECT_FLOAT_EQ(scene.ship()->heading, CUTSCENE_INTRO_SCENES_TEST_PI);
  runUntil(scene, 0.9);
  EXPECT_FLOAT_EQ(scene.ship()->position.x, 0.0f);  // not placed before 1 s
  EXPECT_FLOAT_EQ(scene.ship()->position.y, 0.0f);
  EXPECT_FLOAT_EQ(scene.sign->position.x, -1640.0f);
  // The sign bobs by 4 around y = -150 with the cosine of the scene time: at 0.9 s that is -150 +
  // 2.49 = -147.51.
  EXPECT_NEAR(scene.sign->position.y, -150.0f + 4.0f * std::cos(0.9f), 1e-3f);
  runUntil(scene, 1.05);
  EXPECT_FLOAT_EQ(scene.ship()->position.y, 70.0f);
  // Just after being placed, the ship has hardly left x = 0, so it starts there and does not jump
  // ahead.
  EXPECT_GT(scene.ship()->position.x, -5.0f);
  runUntil(scene, 6.0);
  EXPECT_NEAR(scene.ship()->position.x, -1400.0f, 0.5f);
}

TEST_F(CutsceneIntro3Test, AJumpPastTheScratchFadesTheOldMusicAndStartsTheZidiMusic) {
  // The theme must already be playing before the scene is entered, since the scene brings no music
  // and is expected to leave the current one running until the scratch.
  qov->audio->playMusic(theme);
  CutsceneIntro3 scene;
  scene.onEnter(true);
  EXPECT_EQ(music(), theme);  // no music of its own
  runUntil(scene, 3.9);
  EXPECT_EQ(music(), theme);
  step(scene, 6.2);  // 3.9 -> 10.1 crosses 4.0 and 10.0
  EXPECT_TRUE(takeSound(sound("needleScratch")));
  // Both events fell into one tick, so the new music has to win even though the old one was told
  // to fade only a moment before.
  EXPECT_EQ(music(), zidi);
  EXPECT_TRUE(takeSound(beep));  // the bubble came and went within the long tick
}

TEST_F(CutsceneIntro3Test, TheFirstBubbleStandsToTheRightOfTheShip) {
  CutsceneIntro3 scene;
  runUntil(scene, 10.05);
  SpeechBubble* bubble = newest(scene);
  EXPECT_EQ(joined(*bubble), flat(text(TextId::CUTSCENEINTRO3X1)));
  EXPECT_FLOAT_EQ(bubble->scale.x, 1.0f);
  // The usual offset of an unflipped bubble, 20 right and 20 up. Comparing with the ship's present
  // position works only because the ship stands still when the bubble appears.
  EXPECT_FLOAT_EQ(bubble->position.x, scene.ship()->position.x + 20.0f);
  EXPECT_FLOAT_EQ(bubble->position.y, scene.ship()->position.y + 20.0f);
}

TEST_F(CutsceneIntro3Test, BossAppearsAtScaleZeroAndFliesFromTheStarGrowing) {
  CutsceneIntro3 scene;
  runUntil(scene, 34.2);
  // The boss does not exist until its moment comes, so code that runs earlier in the scene has to
  // allow for a null pointer here.
  EXPECT_EQ(scene.boss, nullptr);
  runUntil(scene, 34.3);
  ASSERT_NE(scene.boss, nullptr);
  EXPECT_FLOAT_EQ(scene.boss->rotation.z, -CUTSCENE_INTRO_SCENES_TEST_PI / 8);
  runUntil(scene, 35.2);
  EXPECT_EQ(scene.boss->baseScale, 0.0f);  // invisible until the flight
  runUntil(scene, 40.25, 0.05);
  // The flight takes 10 s from 35.25 s, so 40.25 s is its middle. Growth runs ahead of movement:
  // the boss has three quarters of its size after about 29% of the way.
  EXPECT_NEAR(scene.boss->baseScale, 0.75f, 0.01f);  // v = 0.5
  const Vec3 from = scene.star->position + Vec3(113.0f, -16.0f, 0.0f);
  // The goal is taken from the ship, 50 to its left, and the start from the star, so moving either
  // figure moves the flight with it.
  const Vec3 to = scene.ship()->position - Vec3(50.0f, 0.0f, 0.0f);
  const float e = 1.0f - std::cos(CUTSCENE_INTRO_SCENES_TEST_PI / 4);  // curve 5 at 0.5
  EXPECT_NEAR(scene.boss->basePosition.x, from.x + (to.x - from.x) * e, 1.0f);
  runUntil(scene, 45.2, 0.05);
  EXPECT_NEAR(scene.boss->baseScale, 1.0f, 0.01f);
  // At u = 0.995 the curve gives about 0.992, so the boss is still slightly short of its goal; the
  // tolerance of 3 allows for that.
  EXPECT_NEAR(scene.boss->basePosition.x, to.x, 3.0f);  // curve 5 at u = 0.995
}

TEST_F(CutsceneIntro3Test, StarMiddleLayerSlidesToEachTarget) {
  CutsceneIntro3 scene;
  struct Case {
    double t;
    float x, y;
  };
  // The times must rise, since one scene runs on through all the cases.
  for (const Case& c : {Case{14.9, -30.0f, 55.0f}, Case{22.0, 55.0f, 57.0f}, Case{33.0, -46.0f, -75.0f}}) {
    runUntil(scene, c.t);
    // Compares the goal of the slide and not the present offset, so it does not matter how far the
    // layer has got at the sampled time.
    EXPECT_FLOAT_EQ(scene.star->offset.to.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(scene.star->offset.to.y, c.y) << c.t;
  }
}
