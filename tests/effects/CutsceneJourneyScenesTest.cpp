// The scenes of the hero's journey between stages: arriving at Sol, the billboard, the comets,
// the starship and the food detour. Screen 800 x 600: W/2 = 400, H/2 = 300.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "effects/CutsceneArrivingAtSol.h"
#include "effects/CutsceneBillboard.h"
#include "effects/CutsceneComets.h"
#include "effects/CutsceneEnterprise.h"
#include "effects/CutsceneFoodDetour.h"
#include "effects/IntroComet.h"
#include "effects/IntroSpaceship.h"
#include "effects/StoryScenesFixture.h"
#include "effects/Sun.h"
#include "engine/Camera.h"
#include "engine/Rect.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"

namespace {
constexpr float CUTSCENE_JOURNEY_SCENES_TEST_PI = std::numbers::pi_v<float>;

// Returns the point at share u of the path, where 0 is its start and 1 its end. The heading at
// that point goes to angle when the caller passes one; without it a null pointer is handed on to
// evaluateNormalized.
Vec3 along(const BezierPath& path, float u, float* angle = nullptr) {
  Vec3 at;
  path.evaluateNormalized(at, u, angle);
  return at;
}
}  // namespace

class CutsceneArrivingAtSolTest : public StoryScenesFixture {};

TEST_F(CutsceneArrivingAtSolTest, ShipGlidesInFromTheRightAndTheCameraPansToTheSun) {
  CutsceneArrivingAtSol scene;
  IntroSpaceship* ship = scene.ship();
  EXPECT_EQ(scene.pSpeaker, ship);
  // Pi faces the ship left, the way it travels here: from x = 1200 down to 200.
  EXPECT_FLOAT_EQ(ship->heading, CUTSCENE_JOURNEY_SCENES_TEST_PI);
  auto* saturn = static_cast<Renderable*>(QovBase::fromLink(scene.lastChild));
  EXPECT_EQ(saturn->parent, &scene);  // drawn after the narrator lines
  EXPECT_FLOAT_EQ(saturn->position.x, -600.0f);
  EXPECT_FLOAT_EQ(saturn->position.y, -45.0f);
  // runUntil takes an absolute scene time, whereas step adds a length to the time already reached.
  // The checks on one scene therefore have to stand in rising time order.
  runUntil(scene, 0.9);
  EXPECT_FLOAT_EQ(ship->position.x, 1200.0f);  // waiting off screen
  runUntil(scene, 3.0);
  EXPECT_NEAR(ship->position.x, 340.0f, 0.5f);  // halfway on the ease-in-out curve
  runUntil(scene, 8.0);
  EXPECT_NEAR(ship->position.x, 200.0f, 0.5f);
  EXPECT_FLOAT_EQ(ship->thrust.to, 0.25f);
  runUntil(scene, 13.1);
  // The camera comes to rest on x = -600, the same x as the object checked above.
  EXPECT_NEAR(scene.getCameraMover()->eye.x, -600.0f, 0.5f);
}

TEST_F(CutsceneArrivingAtSolTest, NarratorLinesFireOnceAndTheTwoLineTextFillsLinesTwoAndOne) {
  CutsceneArrivingAtSol scene;
  // Stopping just short of 13.0 leaves the cue to a single tick, so the letters counted next come
  // from one firing.
  runUntil(scene, 12.9);
  step(scene, 0.3);  // 12.9 -> 13.2 crosses 13.0
  EXPECT_EQ(shown(scene.pMessenger1), text(TextId::CUTSCENEARRIVINGATSOL1));
  const size_t letters = scene.pMessenger1->countChildren();
  // A cue that fired again on this tick would type its text anew and change the number of
  // children, which are the letters of the line.
  step(scene, 0.3);
  EXPECT_EQ(scene.pMessenger1->countChildren(), letters);  // not typed again
  runUntil(scene, 17.05);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEARRIVINGATSOL2));
  // The third line stays empty, which shows that the two-part text took no line beyond the second
  // and first.
  EXPECT_TRUE(shown(scene.pMessenger3).empty());
}

class CutsceneBillboardTest : public StoryScenesFixture {};

TEST_F(CutsceneBillboardTest, RouteRunsThroughItsSixPointsAndTheShipFollowsIt) {
  CutsceneBillboard scene;
  const Vec3 start = along(scene.route, 0.0f), end = along(scene.route, 1.0f);
  EXPECT_NEAR(start.x, -520.0f, 0.01f);
  EXPECT_NEAR(start.y, -150.0f, 0.01f);
  EXPECT_NEAR(end.x, -200.0f, 0.01f);
  EXPECT_NEAR(end.y, 600.0f, 0.01f);
  runUntil(scene, 1.5);
  EXPECT_NEAR(scene.ship()->position.x, -520.0f, 0.01f);  // waits at the first point
  // The billboard bobs as 4 * cos(t) about y = 0. At t = 1.5 that is 4 * 0.0707, about 0.28.
  EXPECT_NEAR(scene.billboard->position.y, 4.0f * std::cos(1.5f), 1e-4f);
  runUntil(scene, 7.0);
  float heading = 0.0f;
  // The expected rest point is read from the route itself at 0.55, so this checks that progress
  // and ship position agree without repeating the shape of the curve.
  const Vec3 rest = along(scene.route, 0.55f, &heading);
  EXPECT_NEAR(scene.routeProgress.value, 0.55f, 1e-3f);
  EXPECT_NEAR(scene.ship()->position.x, rest.x, 0.5f);
  EXPECT_NEAR(scene.ship()->position.y, rest.y, 0.5f);
  runUntil(scene, 39.0);
  // The top edge lies at H/2 = 300, so 600 is well outside the view.
  EXPECT_NEAR(scene.ship()->position.y, 600.0f, 0.5f);  // gone out of the top
}

TEST_F(CutsceneBillboardTest, HerosBubblesAreMirroredToTheLeftOfTheShip) {
  CutsceneBillboard scene;
  runUntil(scene, 8.05);
  SpeechBubble* bubble = newest(scene);
  EXPECT_EQ(joined(*bubble), flat(text(TextId::CUTSCENEBILLBOARD1)));
  // A scale of -1 turns the bubble over to the other side, and its anchor then lies 20 units left
  // of the ship instead of right of it.
  EXPECT_FLOAT_EQ(bubble->scale.x, -1.0f);
  EXPECT_NEAR(bubble->position.x, scene.ship()->position.x - 20.0f, 0.5f);
}

TEST_F(CutsceneBillboardTest, ALongTickSpeaksTheSecondBubbleAndTypesTheFirstNarratorLineTogether) {
  CutsceneBillboard scene;
  runUntil(scene, 11.9);
  // Clearing the last play time makes the later takeSound answer for this one tick only, not for a
  // beep from an earlier bubble.
  beep->lastPlayTime = kNotPlayed;
  step(scene, 3.2);  // 11.9 -> 15.1 crosses 12.0 and 15.0; the 3 s bubble is over within the tick
  EXPECT_TRUE(takeSound(beep));
  // The line's first letters have already lived their time within the long tick.
  const std::string line = narration(scene);
  // This check has to go with the next one: every string ends with the empty string, so ends_with
  // alone would pass even if nothing had been typed.
  EXPECT_FALSE(line.empty());
  EXPECT_TRUE(text(TextId::CUTSCENEBILLBOARD3).ends_with(line)) << line;
}

class CutsceneCometsTest : public StoryScenesFixture {};

TEST_F(CutsceneCometsTest, ShipFliesRightInStagesAndTheCameraFollows) {
  CutsceneComets scene;
  struct Case {
    double t;
    float x;
  };
  // 2.001: halfway on the ease-in-out curve from -800 to 1600.
  for (const Case& c : {Case{2.001, 400.0f}, Case{4.001, 1600.0f}, Case{8.0, 3200.0f}, Case{12.0, 4000.0f},
                        Case{80.0, 4000.0f}, Case{83.001, 4200.0f}}) {
    // One scene runs through all the cases, so their times must ascend. The value at 2.001 is the
    // midpoint (-800 + 1600) / 2 = 400, and the equal values at 12 and 80 show the ship in the
    // same place before its exit.
    runUntil(scene, c.t, 0.02);
    EXPECT_NEAR(scene.ship()->position.x, c.x, 4.0f) << c.t;
  }
  // The ship has already gone on to 4200 by now, so the camera stays behind at 4000 and lets it
  // leave.
  EXPECT_NEAR(scene.getCameraMover()->eye.x, 4000.0f, 0.5f);
}

TEST_F(CutsceneCometsTest, FourCometsBurstOnceFromTheLeftEdgeNearestFirst) {
  CutsceneComets scene;
  runUntil(scene, 5.9);
  const size_t before = scene.pStage->countChildren();
  Rect before6, after6;
  // The camera moves during the tick that launches the comets, so the left edge at launch is known
  // only to lie between the edges taken before and after that tick.
  scene.camera->getViewRect(before6, 0.0f);
  sound("cometWhoosh")->lastPlayTime = kNotPlayed;
  step(scene, 0.3);  // crosses 6.001
  scene.camera->getViewRect(after6, 0.0f);
  // This must be an ASSERT: the loop below walks back over four children and casts them without a
  // check, which is valid only if exactly these four were added at the end.
  ASSERT_EQ(scene.pStage->countChildren(), before + 4);
  EXPECT_TRUE(takeSound(sound("cometWhoosh")));
  // The scales fall by 1/12 from comet to comet: 6/12, 5/12, 4/12 and 3/12.
  const float scales[] = {0.5f, 0.41666667f, 0.33333333f, 0.25f};
  BasicLink* link = scene.pStage->lastChild;
  IntroComet* comets[4];
  // The newest child is the last one, so the walk runs backwards through prev and fills the array
  // from index 3 down. Index 0 is then the comet created first, which is the largest and nearest.
  for (int i = 3; i >= 0; i--, link = link->prev) comets[i] = static_cast<IntroComet*>(QovBase::fromLink(link));
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(comets[i]->scale.x, scales[i], 1e-5f) << i;
    EXPECT_FLOAT_EQ(comets[i]->speed, 600.0f);
    EXPECT_LE(std::fabs(comets[i]->position.y), 50.0f);
    // One behind the other, 100 apart, all started beyond the left edge of the view.
    if (i > 0) {
      EXPECT_NEAR(comets[i - 1]->position.x - comets[i]->position.x, 100.0f, 0.01f) << i;
    }
  }
  // The nearest started 100 left of the view's edge (the camera glides right meanwhile) and
  // flew on for the rest of the tick.
  const float startX = comets[0]->position.x - 600.0f * 0.3f + 100.0f;
  EXPECT_GE(startX, before6.left - 0.5f);
  EXPECT_LE(startX, after6.left + 0.5f);
  step(scene, 0.3);
  // An upper bound is enough, because children may leave the stage in the meantime without failing
  // the test.
  EXPECT_LE(scene.pStage->countChildren(), before + 4);  // no second burst
}

TEST_F(CutsceneCometsTest, ShipSpinsThreeTurnsAndFacesForwardToLeave) {
  EXPECT_NEAR(CutsceneComets::spinHeading(8.001), 0.0f, 1e-4f);
  // The spin eases out as 1 - (1 - e)^2, so half the time gives 1 - 0.25 = 0.75 of the three
  // turns, or -4.5 pi.
  EXPECT_NEAR(CutsceneComets::spinHeading(10.001), -6.0f * CUTSCENE_JOURNEY_SCENES_TEST_PI * 0.75f, 1e-3f);  // e = 0.5 halfway
  // The spin runs for 4 s from 8.001, so 12.0 is still 0.001 s early. The easing is so flat there
  // that the difference stays far below the tolerance.
  EXPECT_NEAR(CutsceneComets::spinHeading(12.0), -6.0f * CUTSCENE_JOURNEY_SCENES_TEST_PI, 1e-3f);
  CutsceneComets scene;
  runUntil(scene, 12.5);
  const float spun = scene.ship()->heading;  // wrapped into [0, 2 pi) by the ship
  // Measures the distance to the nearest full turn from either side, since a rounding error can
  // leave the heading just above 0 or just below 2 pi. A heading of 6.2830 counts as about 0.0002
  // away.
  EXPECT_LT(std::min(spun, 2 * CUTSCENE_JOURNEY_SCENES_TEST_PI - spun), 1e-3f);
  runUntil(scene, 82.0);
  EXPECT_FLOAT_EQ(scene.ship()->heading, spun);
  runUntil(scene, 82.1);
  // The compare is exact: the heading must be 0 itself by now, not merely close to a full turn as
  // after the spin.
  EXPECT_EQ(scene.ship()->heading, 0.0f);
  EXPECT_FLOAT_EQ(scene.ship()->thrust.to, 1.0f);
}

class CutsceneEnterpriseTest : public StoryScenesFixture {};

TEST_F(CutsceneEnterpriseTest, CameraRisesWhileTheShipClimbsPastTheStarship) {
  CutsceneEnterprise scene;
  // The eye starts 2475 units below the first point of the route (-7200 against -4725), and this
  // is checked before any tick has run.
  EXPECT_FLOAT_EQ(scene.getCameraMover()->eye.y, -7200.0f);
  const Vec3 start = along(scene.route, 0.0f), end = along(scene.route, 1.0f);
  EXPECT_NEAR(start.x, -360.0f, 0.01f);
  EXPECT_NEAR(start.y, -4725.0f, 0.01f);
  EXPECT_NEAR(end.y, 600.0f, 0.01f);
  EXPECT_FLOAT_EQ(scene.ship()->thrust.to, 2.0f);
  runUntil(scene, 1.1);
  EXPECT_TRUE(takeSound(sound("hyperspaceEngine")));
  EXPECT_FLOAT_EQ(scene.starship->position.x, 120.0f);
  runUntil(scene, 12.0);
  // The ship ends 600 above a camera that has come to rest at 0, hence 300 beyond the top edge.
  EXPECT_NEAR(scene.ship()->position.y, 600.0f, 0.5f);
  EXPECT_NEAR(scene.getCameraMover()->eye.y, 0.0f, 0.5f);
}

TEST_F(CutsceneEnterpriseTest, CrewLinesComeFromThreeVoicesAndEachBeeps) {
  CutsceneEnterprise scene;
  struct Case {
    double t;
    int textId;
    float x, y, scaleX;
  };
  // The voices differ by where their bubble stands and which way it is turned: (70, 45) mirrored,
  // (130, 40) and (200, -10) unmirrored. The first two lines share one voice.
  const Case cases[] = {
      {10.001, TextId::CUTSCENEENTERPRISE1, 70.0f, 45.0f, -1.0f},
      {14.001, TextId::CUTSCENEENTERPRISE2, 70.0f, 45.0f, -1.0f},
      {17.001, TextId::CUTSCENEENTERPRISE3, 130.0f, 40.0f, 1.0f},
      {23.001, TextId::CUTSCENEENTERPRISE5, 200.0f, -10.0f, 1.0f},
  };
  for (const Case& c : cases) {
    runUntil(scene, c.t - 0.05);
    // The beep is cleared 0.05 s before each cue and read 0.05 s after it, so every line has to
    // sound its own beep within that window.
    beep->lastPlayTime = kNotPlayed;
    runUntil(scene, c.t + 0.05);
    SpeechBubble* bubble = newest(scene);
    EXPECT_EQ(joined(*bubble), flat(text(c.textId))) << c.t;
    EXPECT_FLOAT_EQ(bubble->position.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(bubble->position.y, c.y) << c.t;
    EXPECT_FLOAT_EQ(bubble->scale.x, c.scaleX) << c.t;
    EXPECT_TRUE(takeSound(beep)) << c.t;
  }
}

class CutsceneFoodDetourTest : public StoryScenesFixture {};

TEST_F(CutsceneFoodDetourTest, ShipTurnsOffTowardsTheSignAndIsCalledBack) {
  CutsceneFoodDetour scene;
  runUntil(scene, 1.0);
  EXPECT_NEAR(scene.ship()->position.x, -120.0f, 0.01f);  // first path point, below the screen
  EXPECT_NEAR(scene.ship()->position.y, -390.0f, 0.01f);
  // Pi / 2 points straight up, so the ship enters the screen from below nose first.
  EXPECT_NEAR(scene.ship()->heading, CUTSCENE_JOURNEY_SCENES_TEST_PI / 2, 1e-3f);  // along the first handle
  // The sign bobs like the billboard: 4 * cos(1) is about 2.16.
  EXPECT_NEAR(scene.sign->position.y, 4.0f * std::cos(1.0f), 1e-4f);
  EXPECT_FLOAT_EQ(scene.sign->position.x, 0.0f);
  struct Case {
    double t;
    float progress;
  };
  for (const Case& c : {Case{5.0, 0.2f}, Case{13.0, 0.5f}, Case{20.0, 0.75f}, Case{58.0, 1.0f}}) {
    runUntil(scene, c.t);
    EXPECT_NEAR(scene.pathProgress.value, c.progress, 1e-3f) << c.t;
    // Evaluating the path at the progress actually reached, not at the nominal value of the case,
    // keeps the small error of the progress out of the position check and allows the tight 0.01.
    const Vec3 at = along(scene.path, scene.pathProgress.value);
    EXPECT_NEAR(scene.ship()->position.x, at.x, 0.01f) << c.t;
  }
  EXPECT_NEAR(scene.ship()->position.y, 450.0f, 0.5f);  // left through the top edge
}

TEST_F(CutsceneFoodDetourTest, SkidSoundsAndTheHerosBubblesAreMirrored) {
  CutsceneFoodDetour scene;
  runUntil(scene, 11.9);
  // Finding no skid at 11.9 pins the sound heard at 12.1 to the 0.2 s in between.
  EXPECT_FALSE(takeSound(sound("skid")));
  runUntil(scene, 12.1);
  EXPECT_TRUE(takeSound(sound("skid")));
  runUntil(scene, 20.05);
  SpeechBubble* bubble = newest(scene);
  EXPECT_EQ(joined(*bubble), flat(text(TextId::CUTSCENEFOODDETOUR3)));
  EXPECT_FLOAT_EQ(bubble->scale.x, -1.0f);
  EXPECT_NEAR(bubble->position.x, scene.ship()->position.x - 20.0f, 0.5f);
  runUntil(scene, 39.05);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEFOODDETOUR8));
}
