/*
 * Checks the animated props of the cutscenes and the galaxy map, one at a time and mostly without
 * a scene around them. A test typically builds a prop, sets its phase, heading or targets by hand,
 * calls tick(time, step) with chosen steps and reads back public fields such as position, scale
 * and skin. Randomness is bounded by ranges rather than exact values. Skins are compared by
 * pointer with the frames of the loaded textures, and one test draws a group of props together on
 * a stage.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CutsceneFixture.h"
#include "effects/CutsceneGalaxyMap.h"
#include "effects/GalaxyBackdrop.h"
#include "effects/IntroAsteroid.h"
#include "effects/IntroBoss.h"
#include "effects/IntroComet.h"
#include "effects/IntroFlyingSaucer.h"
#include "effects/IntroFryingPan.h"
#include "effects/IntroSpaceBurger.h"
#include "effects/IntroSpaceship.h"
#include "effects/IntroZidi.h"
#include "effects/IntroZidiBeam.h"
#include "effects/IntroZidiStar.h"
#include "effects/PropFrames.h"
#include "effects/Scooter.h"
#include "graphics/StripQuad.h"
#include "graphics/Texture.h"
#include "support/Pi.h"

namespace {
}

class CutscenePropsTest : public CutsceneFixture {
protected:
  // The cast is unchecked, so name must be that of a loaded Texture and i must lie inside its
  // frame list.
  Skin* frameOf(const char* name, int i) { return static_cast<Texture*>(qov->resourceManager->find(name))->frames[i]; }
};

// The loop values fit p * (n - 1) cut to a whole number: 0.99 * 4 = 3.96 gives 3, so frame 4 of 5
// is not reached. Ping-pong runs up and back in one cycle: p = 0.5 is the turn at frame 4, and
// 0.75 is halfway back at frame 2. A single frame gives 0 both ways.
TEST_F(CutscenePropsTest, LoopingPicksNeverReachTheLastFramePingPongReachesItAtTheTurn) {
  struct Case {
    float p;
    int n, loop, pingPong;
  };
  const Case cases[] = {
      {0.0f, 5, 0, 0}, {0.5f, 5, 2, 4}, {0.99f, 5, 3, 0}, {0.75f, 5, 3, 2}, {0.3f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PropFrames::loopIndex(c.p, c.n), c.loop) << c.p;
    EXPECT_EQ(PropFrames::pingPongIndex(c.p, c.n), c.pingPong) << c.p;
  }
}

TEST_F(CutscenePropsTest, SpaceshipPicksAndMirrorsTheFrameForItsHeading) {
  struct Case {
    float heading;
    int frame;
    bool mirrored;
  };
  // The last case, -PI, must pick the same frame as PI because tick wraps the heading into [0, 2
  // PI) before choosing.
  const Case cases[] = {
      {PI / 2, 35, true}, {0.0f, 17, false}, {PI, 18, true}, {1.5f * PI + 0.1f, 1, false}, {-PI, 18, true},
  };
  for (const Case& c : cases) {
    IntroSpaceship ship;
    ship.heading = c.heading;
    // A zero step is enough, since the pick depends on the heading and not on elapsed time.
    ship.tick(0.0, 0.0);
    EXPECT_EQ(ship.ship.pSkin, frameOf("spaceship360", c.frame)) << c.heading;
    EXPECT_EQ(ship.ship.scale.x < 0.0f, c.mirrored) << c.heading;
    EXPECT_GE(ship.heading, 0.0f);
    EXPECT_LT(ship.heading, 2 * PI);
  }
  IntroSpaceship ship;
  ship.heading = -PI / 2;
  ship.tick(0.0, 0.0);
  EXPECT_NEAR(ship.heading, 1.5f * PI, 1e-5);
}

TEST_F(CutscenePropsTest, SpaceshipThrustEasesAndTheFlameSitsBehindTheShip) {
  IntroSpaceship ship;
  ship.setPosition(10.0f, 20.0f, 0.0f);
  ship.heading = 0.0f;
  ship.thrust.moveTo(0.0f);
  // An eighth of a second brings the thrust halfway to its new target of 0.
  ship.tick(0.0, 0.125);
  EXPECT_NEAR(ship.thrust.value, 0.5f, 1e-5);
  // At heading 0 the ship points along +x, so the flame sits 16 units to its left, at x = -6.
  EXPECT_NEAR(ship.exhaust.position.x, 10.0f - 16.0f, 1e-4);
  EXPECT_NEAR(ship.exhaust.position.y, 20.0f, 1e-4);
  EXPECT_FLOAT_EQ(ship.exhaust.rotation.z, 0.0f);
}

TEST_F(CutscenePropsTest, BossFlapsAndBobsAroundItsBase) {
  IntroBoss boss;
  boss.basePosition = Vec3(0.0f, 100.0f, 0.0f);
  boss.baseScale = 2.0f;
  boss.phase = 0.0f;
  boss.tick(0.0, 0.0);
  // The bob starts 4 units below the base of 100; half a second later it is 4 above, and the wings
  // have moved from frame 0 to frame 4.
  EXPECT_FLOAT_EQ(boss.position.y, 96.0f);
  EXPECT_FLOAT_EQ(boss.scale.x, 2.0f * 1.03125f);
  EXPECT_EQ(boss.wings.pSkin, frameOf("didozidWings", 0));
  boss.tick(0.0, 0.5);
  EXPECT_FLOAT_EQ(boss.position.y, 104.0f);
  EXPECT_EQ(boss.wings.pSkin, frameOf("didozidWings", 4));
  EXPECT_EQ(boss.wings.position.y, boss.position.y);
}

TEST_F(CutscenePropsTest, AnimatedPropsStepTheirPhaseByTheirRate) {
  IntroFlyingSaucer saucer;
  saucer.phase = 0.0f;
  saucer.tick(0.0, 0.25);  // two cycles a second
  EXPECT_FLOAT_EQ(saucer.phase, 0.5f);
  EXPECT_EQ(saucer.pSkin, frameOf("flyingSaucer", 1));
  IntroFryingPan pan;
  pan.phase = 0.25f;
  pan.tick(0.0, 0.25);
  EXPECT_EQ(pan.pSkin, frameOf("fryingPan", 4));
  // Starts at the origin with velocity (10, -20), so half a second moves it to (5, -10). It has no
  // skin until its first tick.
  IntroAsteroid rock(0.0f, 0.0f, 0.0f, 10.0f, -20.0f, 0.0f);
  EXPECT_EQ(rock.pSkin, nullptr);
  rock.tick(0.0, 0.5);
  EXPECT_FLOAT_EQ(rock.position.x, 5.0f);
  EXPECT_FLOAT_EQ(rock.position.y, -10.0f);
  EXPECT_NE(rock.pSkin, nullptr);
  EXPECT_GE(rock.rate, 0.5f);
  EXPECT_LT(rock.rate, 1.0f);
}

TEST_F(CutscenePropsTest, ZidiWobbleDiesOutAndTheZidiNeverTurns) {
  IntroZidi zidi;
  zidi.tick(1.0, 0.1);
  EXPECT_FLOAT_EQ(zidi.scale.x, 0.5f);
  EXPECT_FLOAT_EQ(zidi.scale.y, 0.5f);
  zidi.wobble = 1.0f;
  zidi.spin.moveTo(2.0f);
  // These 39 ticks add up to 3.9 s, just short of the 4 s the wobble lasts, so some of it must be
  // left.
  for (int i = 0; i < 39; i++) zidi.tick(1.0 + i * 0.1, 0.1);
  EXPECT_GT(zidi.wobble, 0.0f);
  zidi.tick(5.0, 0.1);
  zidi.tick(5.1, 0.1);  // 4 s (give or take float steps) have passed
  EXPECT_FLOAT_EQ(zidi.wobble, 0.0f);
  EXPECT_FLOAT_EQ(zidi.scale.x, 0.5f);
  EXPECT_GT(zidi.rotation.z, 0.0f);
  // The spin turns the outer object only; the inner picture keeps its own fixed angle.
  EXPECT_FLOAT_EQ(zidi.zidi.rotation.z, -PI / 2);
}

TEST_F(CutscenePropsTest, BurgerSwapsItsPictureEveryTwoSeconds) {
  IntroSpaceBurger burger;
  for (double t : {0.0, 1.9, 2.0, 4.5}) {
    burger.tick(t, 0.1);
    // In even two-second slots layer 0 is hidden and layer 1 shows: 1.9 falls in slot 0, 2.0 in
    // slot 1 and 4.5 in slot 2.
    const bool bEven = int(t / 2) % 2 == 0;
    EXPECT_EQ(bool(burger.layers[0].bHidden), bEven) << t;
    EXPECT_EQ(bool(burger.layers[1].bHidden), !bEven) << t;
  }
}

TEST_F(CutscenePropsTest, BeamLiesBetweenItsEndsWithAFlareOnEach) {
  IntroZidiBeam beam;
  beam.widthScale = 0.5f;
  // A 30-40-50 triangle, which makes the length exact and puts the beam's centre at x = 15.
  beam.setEnds(0.0f, 0.0f, 0.0f, 30.0f, 40.0f, 0.0f);
  EXPECT_FLOAT_EQ(beam.length, 50.0f);
  EXPECT_FLOAT_EQ(beam.endWidth, 8.0f);
  EXPECT_FLOAT_EQ(beam.middleWidth, 16.0f);
  EXPECT_FLOAT_EQ(beam.position.x, 15.0f);
  EXPECT_NEAR(beam.rotation.z, std::atan2(40.0f, 30.0f), 1e-6);
  EXPECT_FLOAT_EQ(beam.endFlare->position.y, 40.0f);
  beam.tick(0.0, 0.5);
  // The texture slides 256 pixels a second along the strip.
  EXPECT_FLOAT_EQ(beam.strip->pixelUVOffset.x, 128.0f);
  for (Renderable* flare : {beam.startFlare, beam.endFlare}) {
    EXPECT_GE(flare->scale.x, 0.375f);
    EXPECT_LT(flare->scale.x, 0.625f);
  }
}

TEST_F(CutscenePropsTest, StarSlidesItsMiddleLayerAndGlowsToMagenta) {
  IntroZidiStar star(1);
  EXPECT_EQ(star.layerB.pSkin, frameOf("introZidiStar", 3));
  star.tick(0.0, 0.0);
  EXPECT_FLOAT_EQ(star.layerC.position.x, 46.0f);
  star.glow.moveTo(1.0f);
  star.offset.moveTo(Vec3(0.0f, 0.0f, 0.0f));
  // Two seconds of ticks, long enough for both the glow and the offset to reach their targets.
  for (int i = 0; i < 20; i++) star.tick(0.0, 0.1);
  EXPECT_EQ(uint32_t(star.layerC.color), 0xFFFF00FFu);
  EXPECT_FLOAT_EQ(star.layerC.position.x, 0.0f);
}

TEST_F(CutscenePropsTest, CometLeavesOnlyOnceItHasCrossedTheViewOnItsWay) {
  Context scene;
  qov->currentContext = &scene;
  auto* comet = new IntroComet(-500.0f, 0.0f, 0.0f, 0.0f, 1000.0f);  // off screen left, heading right
  scene.appendChild(comet);
  // Set by hand because nothing renders here. It stays 0 at x = 0 too, so the flag alone must not
  // end the comet.
  comet->tail.bVisible = 0;  // culled: off screen
  comet->tick(0.0, 0.0);
  EXPECT_FALSE(comet->bDead);
  comet->tick(0.0, 0.5);  // x = 0: on screen
  EXPECT_FALSE(comet->bDead);
  comet->tick(0.0, 0.5);  // x = 500, beyond the right edge and heading on
  EXPECT_TRUE(comet->bDead);
  // The context is a local of this test, so the pointer must be cleared before it goes out of
  // scope.
  qov->currentContext = nullptr;
}

TEST_F(CutscenePropsTest, PropsDrawOnAStage) {
  Context scene;
  scene.appendChild(new IntroBoss);
  scene.appendChild(new IntroSpaceship);
  scene.appendChild(new IntroZidi);
  scene.appendChild(new IntroZidiStar(0));
  scene.appendChild(new IntroSpaceBurger);
  scene.appendChild(new IntroComet(0.0f, 0.0f, 0.0f, 1.0f, 10.0f));
  auto* beam = new IntroZidiBeam;
  beam->setEnds(-50.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.0f);
  scene.appendChild(beam);
  step(scene, 0.1);
  IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
  device->BeginScene();
  scene.frameRender();
  device->EndScene();
  // All seven props are still there, so none removed itself during the step.
  EXPECT_EQ(scene.countChildren(), 7u);
}

TEST_F(CutscenePropsTest, GalaxyRouteRunsFromStageOneToTheSolarSystem) {
  CutsceneGalaxyMap map;
  Vec3 start = map.stagePosition(1), end;
  EXPECT_NEAR(start.x, 312.5f, 1e-3);
  EXPECT_NEAR(start.y, 234.375f, 1e-3);
  map.route.evaluateNormalized(end, 1.0f, nullptr);
  Vec3 last = map.stagePosition(12);
  EXPECT_NEAR(end.x, -302.5f, 1e-2);
  EXPECT_NEAR(end.y, -196.0f, 1e-2);
  EXPECT_NEAR(last.x, end.x, 1e-2);
  for (int stage = 2; stage <= 12; stage++) EXPECT_LT(map.stopDistance[stage - 1], map.stopDistance[stage]) << stage;
  EXPECT_EQ(map.stageName(12), "The Solar System");
  EXPECT_EQ(map.pStage->countChildren(), 1u);
}

TEST_F(CutscenePropsTest, GalaxyGlintsStartAfterTheFirstTickAndStayInside) {
  GalaxyBackdrop backdrop;
  backdrop.tick(0.01, 0.01);
  EXPECT_EQ(backdrop.countChildren(), 1u);
  // The first tick only schedules: the first glint comes 0.1 to 1 s after t = 0.01.
  EXPECT_GE(backdrop.nextGlintTime, 0.11);
  EXPECT_LE(backdrop.nextGlintTime, 1.01);
  int glints = 0;
  double t = 0.01;
  for (int i = 0; i < 2000; i++) {
    t += 0.05;
    const uint32_t before = backdrop.countChildren();
    backdrop.tick(t, 0.05);
    // A glint that starts on the tick another one ends leaves the count unchanged, so this counts
    // at least some and never too many.
    if (backdrop.countChildren() > before) {
      glints++;
      auto* glint = static_cast<Renderable*>(QovBase::fromLink(backdrop.lastChild));
      EXPECT_LE(std::fabs(glint->position.x), 0.9f * 400.0f);
      EXPECT_LE(std::fabs(glint->position.y), 0.9f * 300.0f);
    }
  }
  EXPECT_GT(glints, 100);
  // Ended glints remove themselves; the picture stays first.
  EXPECT_LT(backdrop.countChildren(), 10u);
  EXPECT_NE(static_cast<Renderable*>(QovBase::fromLink(backdrop.firstChild))->pSkin, nullptr);
}

TEST_F(CutscenePropsTest, ScooterShowsTheFrameOfItsHeadingSector) {
  const float step = 2 * PI / 9;
  struct Case {
    float h;
    int frame;
  };
  // With 8 frames the circle is cut into 9 sectors of 40 degrees, and the ninth shows frame 0
  // again: 7.9 sectors gives 7, 8.5 gives 0.
  for (const Case& c : {Case{0.0f, 0}, Case{step * 1.5f, 1}, Case{step * 7.9f, 7}, Case{step * 8.5f, 0}})
    EXPECT_EQ(Scooter::frameForHeading(c.h, 8), c.frame) << c.h;
  EXPECT_EQ(Scooter::frameForHeading(1.0f, 0), 0) << "a sheet without frames must not hang the pick";
}
