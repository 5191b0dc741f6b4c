// The three scenes of the second intro stack: the star's beams push the hero into a black hole,
// the flight back along the galaxy map, and the hero's return at the far side of the galaxy.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/BlackHole.h"
#include "effects/CutsceneIntro4.h"
#include "effects/CutsceneIntro5.h"
#include "effects/CutsceneIntro6.h"
#include "effects/IntroFryingPan.h"
#include "effects/IntroZidiBeam.h"
#include "effects/LateScenesFixture.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"

class CutsceneLateIntroScenesTest : public LateScenesFixture {};

namespace {

constexpr float W2 = 400.0f;  // half the fixture's display width
constexpr float CUTSCENE_LATE_INTRO_SCENES_TEST_PI = 3.14159265f;

// The point a beam's end flare marks.
Vec3 beamEnd(IntroZidiBeam* beam) { return beam->endFlare->position; }

}  // namespace

TEST_F(CutsceneLateIntroScenesTest, Intro4BeamsMeetAtTheFocusAndTheThickOnePushesShipAndPanIntoTheHole) {
  CutsceneIntro4 scene;
  runUntil(scene, 3.1);
  EXPECT_EQ(flat(text(TextId::CUTSCENEINTRO4X1)), bubbleText(*newest(scene)));
  runUntil(scene, 11.1);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEINTRO4X3));
  runUntil(scene, 15.2);
  EXPECT_EQ(countOnStage<IntroZidiBeam>(scene), 0);
  step(scene, 1.2);  // crosses 15.3 and 16.3: two shots in one tick
  ASSERT_EQ(countOnStage<IntroZidiBeam>(scene), 2);
  for (IntroZidiBeam* beam : onStage<IntroZidiBeam>(scene)) {
    EXPECT_NEAR(beamEnd(beam).x, 0.0f, 1e-3f);
    EXPECT_NEAR(beamEnd(beam).y, 70.0f, 1e-3f);
  }
  EXPECT_NEAR(onStage<IntroZidiBeam>(scene)[1]->startFlare->position.x, -0.5f * W2 + 103.0f, 1e-3f);

  // The pan is hidden until 21.3 s, then slides out ahead of the ship while it grows.
  runUntil(scene, 21.2);
  EXPECT_FLOAT_EQ(scene.pPan->scale.x, 0.0f);
  runUntil(scene, 21.55);
  const float u = (float(scene.time) - 21.3f) * 2.0f;
  EXPECT_NEAR(scene.pPan->scale.x, u, 1e-5f);
  EXPECT_NEAR(scene.pPan->position.x, 0.5f * W2 - 75.0f * (1.0f - (1.0f - u) * (1.0f - u)), 1e-3f);

  runUntil(scene, 23.4);
  ASSERT_NE(scene.pBeam, nullptr);
  EXPECT_FLOAT_EQ(scene.pBeam->widthScale, 2.0f);
  EXPECT_EQ(countOnStage<IntroZidiBeam>(scene), 6);

  // The push ends at W/2 with the pan 15 units ahead; the thick beam follows the pan.
  runUntil(scene, 29.25);
  const float push = (float(scene.time) - 24.3f) * 0.2f;
  EXPECT_NEAR(hero(scene)->position.x, 0.5f * W2 + 0.5f * W2 * push * push, 1e-3f);
  EXPECT_NEAR(scene.pPan->position.x, hero(scene)->position.x - 75.0f + 60.0f * push, 1e-3f);
  EXPECT_NEAR(beamEnd(scene.pBeam).x, scene.pPan->position.x, 1e-3f);
  runUntil(scene, 29.4);
  std::vector<BlackHole*> holes = onStage<BlackHole>(scene);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0]->next, static_cast<BasicLink*>(hero(scene)));  // drawn behind the ship
  EXPECT_FLOAT_EQ(holes[0]->position.x, 2.0f * W2);

  runUntil(scene, 35.4);
  EXPECT_EQ(countOnStage<IntroFryingPan>(scene), 0);
  EXPECT_EQ(countOnStage<IntroZidiBeam>(scene), 5);  // the thin shots stay
  runUntil(scene, 38.8);
  EXPECT_NEAR(hero(scene)->scale.x, 0.5f, 0.02f);
}

TEST_F(CutsceneLateIntroScenesTest, Intro5FlingsTheShipBackAlongTheRouteAndLaysTheLadderShortOfTheSolarSystem) {
  CutsceneIntro5 scene;
  Vec3 solar, middle;
  scene.route.evaluateNormalized(solar, 1.0f, nullptr);
  scene.route.evaluateNormalized(middle, 0.5f, nullptr);
  // The Solar System label is up from the start, 15 units left of the route's end.
  SpeechBubble* label = newest(scene);
  EXPECT_EQ(label->style, 1);
  EXPECT_FLOAT_EQ(label->position.x, solar.x - 15.0f);

  step(scene, 1.0 / 30.0);
  EXPECT_NEAR(hero(scene)->position.x, solar.x, 1e-3f);
  EXPECT_NEAR(hero(scene)->scale.x, 0.25f, 1e-5f);
  runUntil(scene, 8.0);
  EXPECT_NEAR(hero(scene)->position.x, middle.x, 0.5f);
  EXPECT_NEAR(hero(scene)->position.y, middle.y, 0.5f);
  EXPECT_NEAR(hero(scene)->scale.x, 1.0f, 1e-4f);

  runUntil(scene, 14.1);
  SpeechBubble* here = newest(scene);
  EXPECT_EQ(here->style, 1);
  EXPECT_FLOAT_EQ(here->scale.x, -1.0f);
  EXPECT_NEAR(here->position.x, hero(scene)->position.x + 15.0f, 1e-3f);
  EXPECT_TRUE(played("pop"));

  // The tip rides the growing end of the ladder and stays 32 units short of the end.
  runUntil(scene, 17.5);
  Vec3 on;
  scene.shortcut.evaluate(on, (scene.shortcut.totalLength - 32.0f) * float(scene.time - 15.0) / 5.0f, nullptr);
  EXPECT_NEAR(scene.pLadderTip->position.x, on.x, 1e-2f);
  runUntil(scene, 20.1);
  const Vec3 tip = scene.pLadderTip->position;
  Vec3 end;
  scene.shortcut.evaluate(end, scene.shortcut.totalLength - 32.0f, nullptr);
  EXPECT_NEAR(tip.x, end.x, 10.0f);
  EXPECT_NEAR(tip.y, end.y, 10.0f);
  auto* caption = dynamic_cast<TextLabel*>(QovBase::fromLink(scene.pStage->lastChild));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text, text(TextId::CUTSCENEINTRO5X4));
  EXPECT_FLOAT_EQ(caption->position.x, 10.0f);
  EXPECT_FLOAT_EQ(caption->position.y, -10.0f);
  Vec3 start;
  float heading = 0.0f;
  scene.shortcut.evaluate(start, 0.0f, &heading);
  EXPECT_FLOAT_EQ(caption->rotation.z, heading + CUTSCENE_LATE_INTRO_SCENES_TEST_PI);
  runUntil(scene, 22.0);
  EXPECT_EQ(scene.pLadderTip->position, tip);
}

TEST_F(CutsceneLateIntroScenesTest, Intro6ShipTumblesOutOfTheHoleAndRacesBackTheOtherWay) {
  CutsceneIntro6 scene;
  runUntil(scene, 5.9);
  EXPECT_EQ(scene.pSpeaker, nullptr);
  ASSERT_NE(scene.pHole, nullptr);
  EXPECT_EQ(countOnStage<BlackHole>(scene), 1);
  runUntil(scene, 6.05);
  ASSERT_NE(scene.pSpeaker, nullptr);
  EXPECT_LT(hero(scene)->scale.x, 0.1f);
  // The span keeps the values of its last tick: just short of 2 * (W/2) and of full size.
  runUntil(scene, 10.99, 0.03);
  runUntil(scene, 11.1);
  EXPECT_EQ(scene.pHole, nullptr);
  EXPECT_EQ(countOnStage<BlackHole>(scene), 0);
  EXPECT_LT(hero(scene)->scale.x, 1.0f);
  EXPECT_GT(hero(scene)->scale.x, 0.99f);
  EXPECT_LT(hero(scene)->position.x, 2.0f * W2);
  EXPECT_GT(hero(scene)->position.x, 1.99f * W2);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEINTRO6X1));
  runUntil(scene, 19.1);
  EXPECT_EQ(text(TextId::CUTSCENEINTRO6X3), bubbleText(*newest(scene)));
  runUntil(scene, 49.5);
  const float away = hero(scene)->position.x;
  EXPECT_GT(away, 3.9f * W2);
  runUntil(scene, 51.05);
  EXPECT_FLOAT_EQ(hero(scene)->heading, CUTSCENE_LATE_INTRO_SCENES_TEST_PI);
  runUntil(scene, 52.0);
  EXPECT_LT(hero(scene)->position.x, away);
}
