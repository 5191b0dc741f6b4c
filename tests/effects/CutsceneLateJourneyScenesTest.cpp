// The late scenes of the hero's journey: lost on a looping path, hit by a meteor, asleep
// against an asteroid, the victory and the end card.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CutsceneLost.h"
#include "effects/CutsceneMeteors.h"
#include "effects/CutsceneNap.h"
#include "effects/CutsceneTheEnd.h"
#include "effects/CutsceneWin.h"
#include "effects/IntroAsteroid.h"
#include "effects/IntroSpaceBurger.h"
#include "effects/IntroZidi.h"
#include "effects/LateScenesFixture.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "frontend/ContextScroller.h"
#include "frontend/GameLogo.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"
#include "platform/win32/CRandom.h"

class CutsceneLateJourneyScenesTest : public LateScenesFixture {};

namespace {

// Half the display's width and height. Positions are written as multiples of these from the screen
// centre, so -1.3 * W/2 = -520 lies outside the left edge at -400, and 1.3 * H/2 = 390 above the
// top edge at 300.
constexpr float CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2 = 400.0f, H2 = 300.0f;

}  // namespace

TEST_F(CutsceneLateJourneyScenesTest, LostShipFollowsItsPathMoveByMoveAndJumpsAheadAt22Seconds) {
  CutsceneLost scene;
  step(scene, 1.0 / 30.0);
  // After the first tick the ship already stands at the start of its path, 120 units outside the
  // left edge.
  EXPECT_NEAR(hero(scene)->position.x, -1.3f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 1e-3f);
  EXPECT_NEAR(hero(scene)->position.y, -0.5f * H2, 1e-3f);
  struct Case {
    double at;
    float progress;
  };
  // Each move has ended before the next begins.
  for (const Case& c : {Case{7.5, 0.25f}, Case{13.5, 0.5f}, Case{17.5, 0.57f}, Case{21.9, 0.65f}, Case{47.0, 0.9f}}) {
    // The same scene is carried from case to case, so the times must ascend.
    runUntil(scene, c.at);
    EXPECT_NEAR(scene.progress.value, c.progress, 1e-3f) << c.at;
  }
  // A second scene is needed because the first has already run to 47 s, and scene time only moves
  // forward here.
  CutsceneLost jumping;
  runUntil(jumping, 21.95);
  const float before = jumping.progress.value;
  runUntil(jumping, 22.05);
  EXPECT_NEAR(before, 0.65f, 1e-3f);
  // Going from 0.65 to above 0.849 within 0.1 s can only be a jump; the moves checked above take
  // seconds for smaller distances. The bound sits just under 0.85 to leave room for rounding.
  EXPECT_GT(jumping.progress.value, 0.849f);
  // "Yeap..." on line 2 stays while "We're doomed." comes on line 1.
  runUntil(scene, 53.1);
  EXPECT_EQ(shown(scene.pMessenger2), text(TextId::CUTSCENELOST7));
  EXPECT_EQ(shown(scene.pMessenger1), text(TextId::CUTSCENELOST8));
  runUntil(scene, 59.0);
  // The first scene goes on from 53.1 s here and ends with the ship above the top edge.
  EXPECT_NEAR(hero(scene)->position.y, 1.3f * H2, 1e-2f);
}

TEST_F(CutsceneLateJourneyScenesTest, MeteorStrikesTheShipAndBurstsIntoThreeFragments) {
  CutsceneMeteors scene;
  step(scene, 0.01);  // the first tick reaches 0.001 s: the ship is placed at the start
  EXPECT_NEAR(hero(scene)->position.x, -2.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 1.0f);
  runUntil(scene, 6.0);
  // The meteor pointer is null outside the meteor's flight: before it is launched, between 6 and 7
  // s, and again from the impact on.
  EXPECT_EQ(scene.meteor, nullptr);
  runUntil(scene, 7.0);
  ASSERT_NE(scene.meteor, nullptr);
  EXPECT_FLOAT_EQ(scene.meteor->rotation.z, 3.14159265f);
  EXPECT_GT(scene.meteor->position.x, 8.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2);
  runUntil(scene, 7.99);
  // Forgetting earlier sounds just before the impact ties both sounds checked below to that single
  // tick.
  forgetSounds();
  step(scene, 0.02);  // crosses 8.001 s: the impact, and the first drift step in the same tick
  EXPECT_EQ(scene.meteor, nullptr);
  std::vector<IntroAsteroid*> pieces = onStage<IntroAsteroid>(scene);
  std::vector<IntroAsteroid*> fragments;
  // An asteroid marked dead may still hang on the stage in the tick of the impact, so only the
  // living ones count as fragments.
  for (IntroAsteroid* piece : pieces)
    if (!piece->bDead) fragments.push_back(piece);
  // An ASSERT, since the loop and the checks below index three fragments.
  ASSERT_EQ(fragments.size(), 3u);
  const float scales[] = {0.35f, 0.55f, 0.30f};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(fragments[i]->scale.x, scales[i]);
    // The length of the velocity is the same for each fragment; only the direction differs, with
    // the first going left and the last going right.
    EXPECT_NEAR(std::hypot(fragments[i]->velocity.x, fragments[i]->velocity.y), 100.0f, 1e-3f);
    EXPECT_LT(fragments[i]->velocity.y, 0.0f);  // all fly downwards
  }
  EXPECT_LT(fragments[0]->velocity.x, 0.0f);
  EXPECT_GT(fragments[2]->velocity.x, 0.0f);
  EXPECT_TRUE(played("bonk"));
  EXPECT_TRUE(played("rock1"));
  EXPECT_GT(hero(scene)->position.x, 8.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2);
  runUntil(scene, 10.5);
  // The blow pushes the ship on from about 8 to 9 times W/2, that is from 3200 to 3600, before it
  // speaks.
  EXPECT_NEAR(hero(scene)->position.x, 9.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 0.5f);
  EXPECT_EQ(bubbleText(*newest(scene)), text(TextId::CUTSCENEMETEORS1));
}

TEST_F(CutsceneLateJourneyScenesTest, MeteorShowerIsTheSameForTheSameRandomSequence) {
  // Lives outside the loop so that the positions of the first run are still there to compare with
  // the second.
  std::vector<Vec3> first;
  for (int run = 0; run < 2; run++) {
    CutsceneMeteors scene;
    runUntil(scene, 32.0);
    const size_t before = onStage<IntroAsteroid>(scene).size();
    // Seeding right before the shower gives both runs the same sequence, however many random
    // numbers were drawn on the way to 32.0 s.
    crtSrand(99);
    runUntil(scene, 32.1);
    std::vector<IntroAsteroid*> rocks = onStage<IntroAsteroid>(scene);
    // Stops the test on a wrong count, because the erase, the front element and the indices below
    // depend on it.
    ASSERT_EQ(rocks.size(), before + CutsceneMeteors::SHOWER);
    // Drops the rocks that were there before the shower. This relies on new rocks being listed
    // after the older ones.
    rocks.erase(rocks.begin(), rocks.begin() + long(before));
    // The last 25 are full size and fast; the first starts small and slow.
    EXPECT_FLOAT_EQ(rocks.front()->scale.x, 0.25f);
    EXPECT_FLOAT_EQ(rocks.front()->velocity.x, -100.0f);
    for (size_t i = 50; i < rocks.size(); i++) {
      EXPECT_FLOAT_EQ(rocks[i]->scale.x, 1.5f);
      EXPECT_FLOAT_EQ(rocks[i]->velocity.x, -300.0f);
    }
    std::vector<Vec3> at;
    for (IntroAsteroid* rock : rocks) {
      EXPECT_GE(rock->position.y, -H2);
      // The range is half open: the bottom edge -300 may occur, the top edge 300 may not.
      EXPECT_LT(rock->position.y, H2);
      at.push_back(rock->position);
    }
    // The first run only records. The second compares every position exactly, without a tolerance,
    // since equal seeds must give equal values.
    if (run == 0) first = at;
    else EXPECT_EQ(at, first);
  }
}

TEST_F(CutsceneLateJourneyScenesTest, NapShipParksAgainstTheAsteroidAndLeavesThroughTheTopRight) {
  CutsceneNap scene;
  step(scene, 1.0 / 30.0);
  EXPECT_NEAR(hero(scene)->position.y, -1.3f * H2, 1e-2f);  // waits below the screen
  // The angle after the first tick serves as the baseline, so the starting rotation does not
  // matter. At 0.25 radians per second the turn by 5.0 s is 0.25 * 4.967, about 1.24.
  const float turned = scene.asteroid->rotation.z;
  runUntil(scene, 5.0);
  EXPECT_NEAR(scene.asteroid->rotation.z - turned, 0.25f * (5.0f - 1.0f / 30.0f), 1e-3f);
  // A long tick over 7.5 and 8.0: the thrust ends moving to 0.25, the progress still to 0.65.
  runUntil(scene, 7.0);
  step(scene, 1.2);
  EXPECT_FLOAT_EQ(hero(scene)->thrust.to, 0.25f);
  // The field to is the target of a running move, not the value reached, so it tells which cue was
  // the last to set it within the long tick.
  EXPECT_FLOAT_EQ(scene.progress.to, 0.65f);
  runUntil(scene, 10.6);
  EXPECT_EQ(bubbleText(*newest(scene)), text(TextId::CUTSCENENAP1));
  runUntil(scene, 25.0);
  EXPECT_NEAR(hero(scene)->position.x, CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 1e-2f);
  EXPECT_NEAR(hero(scene)->position.y, 1.3f * H2, 1e-2f);
}

TEST_F(CutsceneLateJourneyScenesTest, NapShipTiltsOneWayThenTheOtherWhileParked) {
  CutsceneNap scene;
  runUntil(scene, 4.9);
  // The heading just before the first tilt is the reference for the three checks that follow.
  float pathAngle = hero(scene)->heading;
  runUntil(scene, 5.4);
  // The tilt is pi / 4. The remainder removes whole turns, since the ship wraps its heading: from
  // 5.9 it tilts to 6.685, stored as 0.402, and 0.402 - 5.9 - 0.785 is one full turn, which folds
  // to 0.
  EXPECT_NEAR(std::remainder(hero(scene)->heading - pathAngle - 0.785398f, 6.2831853f), 0.0f, 1e-3f);
  runUntil(scene, 6.2);
  // The second tilt goes as far to the other side of the reference, a swing of pi / 2 in all,
  // before the ship returns to it.
  EXPECT_NEAR(std::remainder(hero(scene)->heading - pathAngle + 0.785398f, 6.2831853f), 0.0f, 1e-3f);
  runUntil(scene, 7.4);
  EXPECT_NEAR(std::remainder(hero(scene)->heading - pathAngle, 6.2831853f), 0.0f, 1e-3f);
}

TEST_F(CutsceneLateJourneyScenesTest, WinReplaysTheBlowBehindTheShipAndTheOrderFadesAway) {
  CutsceneWin scene;
  // The Earth is drawn over everything the constructor made.
  auto* earth = static_cast<Renderable*>(QovBase::fromLink(scene.pStage->lastChild));
  EXPECT_EQ(earth->pSkin, qov->resourceManager->find("earth:0"));
  EXPECT_FLOAT_EQ(earth->position.z, -100.0f);
  // The burger comes directly before the Earth in the child list, so it is drawn just beneath it.
  EXPECT_NE(dynamic_cast<IntroSpaceBurger*>(QovBase::fromLink(scene.pStage->lastChild->prev)), nullptr);
  EXPECT_FLOAT_EQ(eye(scene).x, 4.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2);
  runUntil(scene, 12.1);
  SpeechBubble* shout = newest(scene);
  EXPECT_EQ(bubbleText(*shout), text(TextId::CUTSCENEWIN1X1));
  EXPECT_FLOAT_EQ(shout->position.x, 1.5f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2 - 2.0f);
  EXPECT_FLOAT_EQ(shout->scale.x, -1.0f);
  runUntil(scene, 27.9);
  // Clears the sounds so that the explosion heard below must come from the blast at 28 s.
  forgetSounds();
  runUntil(scene, 28.05);
  std::vector<Smoke*> smoke = onStage<Smoke>(scene);
  ASSERT_EQ(smoke.size(), 3u);
  EXPECT_EQ(onStage<SparkFlash>(scene).size(), 3u);
  EXPECT_TRUE(played("explosionBoss"));
  // Every blast lies before the ship in the child list, so the ship draws over them.
  for (BasicLink* link = static_cast<BasicLink*>(hero(scene))->next; link; link = link->next) {
    EXPECT_EQ(dynamic_cast<Smoke*>(QovBase::fromLink(link)), nullptr);
    EXPECT_EQ(dynamic_cast<SparkFlash*>(QovBase::fromLink(link)), nullptr);
  }
  // The flight restarts at -1.5 * (W/2), easing out towards 4 * (W/2).
  const float u = (float(scene.time) - 28.0f) * 0.25f;
  EXPECT_NEAR(hero(scene)->position.x, -1.5f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2 + 5.5f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2 * (1.0f - (1.0f - u) * (1.0f - u)), 1e-2f);
  runUntil(scene, 35.9);
  EXPECT_NE(music(), win);
  runUntil(scene, 36.05);
  EXPECT_EQ(music(), win);
  runUntil(scene, 70.0);
  EXPECT_NEAR(hero(scene)->position.x, 10.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 1e-2f);
  runUntil(scene, 80.1);
  EXPECT_FLOAT_EQ(newest(scene)->scale.x, -1.0f);
  EXPECT_LT(newest(scene)->position.x, hero(scene)->position.x);
  runUntil(scene, 123.0);
  // The camera ends at 5600, the place where the end card's camera starts in the next test.
  EXPECT_NEAR(eye(scene).x, 14.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2, 1e-2f);
}

TEST_F(CutsceneLateJourneyScenesTest, EndCardShowsCreditThenLogoThenTheRollingCredits) {
  CutsceneTheEnd scene;
  EXPECT_FLOAT_EQ(eye(scene).x, 14.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2);
  // Stops at 1 s first, so that the following tick of 6 s crosses both cues at once and their
  // order has to come from the scene.
  step(scene, 1.0);
  step(scene, 6.0);  // 1 s to 7 s: the credit and the logo in one tick, the credit first
  std::vector<TextLabel*> labels = onStage<TextLabel>(scene);
  std::vector<GameLogo*> logos = onStage<GameLogo>(scene);
  ASSERT_EQ(labels.size(), 1u);
  ASSERT_EQ(logos.size(), 1u);
  EXPECT_EQ(labels[0]->text, text(TextId::VANTREELPRESENTED));
  EXPECT_EQ(labels[0]->alignment, 5 | 0x10);
  EXPECT_FALSE(labels[0]->bShadow);
  EXPECT_FLOAT_EQ(logos[0]->position.x, 14.0f * CUTSCENE_LATE_JOURNEY_SCENES_TEST_W2);
  EXPECT_TRUE(logos[0]->showSubtitle);
  // The walk ends at the logo, so the flag becomes true only if the credit stands before it in the
  // list.
  bool creditFirst = false;
  for (BasicLink* link = scene.pStage->firstChild; link; link = link->next) {
    if (QovBase::fromLink(link) == labels[0]) creditFirst = true;
    if (QovBase::fromLink(link) == logos[0]) break;
  }
  EXPECT_TRUE(creditFirst);
  runUntil(scene, 18.1);
  // The credits hang on the scene itself, not on its stage, unlike the label and the logo.
  auto* credits = dynamic_cast<ContextScroller*>(QovBase::fromLink(scene.lastChild));
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(static_cast<BasicLink*>(credits)->parent, static_cast<BasicLink*>(&scene));
  ASSERT_GT(credits->lines->countChildren(), 8u);
}
