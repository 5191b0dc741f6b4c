// Rockets and the scooter on a server and a client: the strike rocket's planned path and its
// explosion at the end, the exhaust puffs, the launch sound, and the scooter's frame and puffs.
#include "effects/StrikeRocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "effects/Explosion.h"
#include "effects/PlayPeers.h"
#include "effects/Scooter.h"
#include "effects/Smoke.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ContextBlender.h"
#include "enemies/MotionController.h"
#include "graphics/CameraMover.h"
#include "graphics/Texture.h"

namespace {

constexpr float ROCKET_TEST_PI = std::numbers::pi_v<float>;

// Gives the client peer a scene with a CameraMover, so that a shake started there can be read
// back. Objects are spawned on the server, and the tests reach the client's copies through
// clientCopy().
class RocketTest : public PlayPeers {
protected:
  RocketTest() : PlayPeers(0) {
    // The client's game scene, whose camera the explosion shakes.
    clientScene = std::make_unique<ContextBlender>();
    // The scene's first camera is freed before its pointer is replaced; the static_cast in
    // clientCamera() relies on the CameraMover put here.
    delete clientScene->camera;
    clientScene->camera = new CameraMover();
    client.gc->scene = clientScene.get();
  }
  // clientScene is freed after this body, while the client in the base class lives on, so the
  // borrowed pointer is cleared first.
  ~RocketTest() override { client.gc->scene = nullptr; }

  // Returns the server's rocket. Speed, place and heading are all set inside the spawn callback.
  StrikeRocket* rocket(const Vec3& from, float heading, float speed) {
    return spawn<StrikeRocket>([&](StrikeRocket* r) {
      r->construct(speed);
      r->motionController->setState(from, heading, 0.0f);
    });
  }
  CameraMover* clientCamera() { return static_cast<CameraMover*>(clientScene->camera); }
  // How many emitters of class T a layer holds.
  template <class T>
  static int emitters(QovBase* layer) {
    int n = 0;
    for (BasicLinkIterator it(layer); !it.bEnd; it.next()) n += dynamic_cast<T*>(QovBase::fromLink(it.current)) != nullptr;
    return n;
  }

  std::unique_ptr<ContextBlender> clientScene;
};

TEST_F(RocketTest, StrikeRocketWithoutPlayersFliesThroughThePointBeyondTheOriginAndExplodesThere) {
  const Vec3 start(-300.0f, 200.0f, 0.0f);
  StrikeRocket* s = rocket(start, -ROCKET_TEST_PI / 2, 400.0f);
  StrikeRocket* c = clientCopy(s);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->flightSpeed, 400.0f) << "the speed travels with the construct call";
  const int32_t uid = s->objectUID;
  const Vec3 d = (Vec3() - start).normalized();
  // From (-300, 200) the unit direction is about (0.83, -0.55), so the path should end near (83,
  // -55), 100 units past the origin.
  const Vec3 end = d * 100.0f;
  Vec3 last = s->position;
  float nearestToOrigin = 1e9f;
  int steps = 0;
  // The server deletes the rocket (and unregisters it) once it has exploded.
  for (auto* live = s; live && !live->bDead && steps < 2000; steps++) {
    // Read before the step, because the rocket may be gone after it. The last value can therefore
    // lag the end by a step of about 400 * 0.01 = 4 units, which the tolerance of 10 covers.
    last = live->position;
    nearestToOrigin = std::min(nearestToOrigin, std::hypot(last.x, last.y));
    step(0.01);
    if (steps == 0) {
      EXPECT_FALSE(s->bArmed) << "the path is planned once, on the first tick";
    }
    // Looked up by id each time, as s dangles once the server has deleted the rocket; a null
    // result ends the loop.
    live = static_cast<StrikeRocket*>(server.role->findObject(uid));
  }
  ASSERT_LT(steps, 2000) << "the rocket never reached the end of its path";
  EXPECT_LT(nearestToOrigin, 40.0f) << "curves in close by the target";
  EXPECT_NEAR(last.x, end.x, 10.0f);
  EXPECT_NEAR(last.y, end.y, 10.0f);
  // The end of the path explodes it on the client as a shot would: two smoke bursts, the
  // explosion sound and a screen shake.
  EXPECT_EQ(emitters<Smoke>(client.gc->layerEffects), 2);
  EXPECT_EQ(emitters<Smoke>(server.gc->layerEffects), 0);
  EXPECT_NE(sound("explosionMedium")->lastPlayTime, kNotPlayed);
  EXPECT_NEAR(clientCamera()->shakeDuration, 0.35, 1e-6);
  EXPECT_NEAR(clientCamera()->shakeAmplitude, 0.06, 1e-6);
}

// With ticks of 0.0125 s every fourth makes a puff, so 20 give 5. Ticks of 0.2 s give one each,
// not four. At 0.03 s every second tick passes 0.05 s, so 10 give 5 and not 0.3 / 0.05 = 6: the
// excess is not carried into the next wait.
TEST_F(RocketTest, PuffsComeAtMostOneATickAndOnlyOnClients) {
  struct Case {
    double dt;
    int ticks, puffs;
  };
  // Puffs every 0.05 s; one tick longer than that still makes only one.
  for (const Case& c : {Case{0.0125, 20, 5}, Case{0.2, 5, 5}, Case{0.03, 10, 5}}) {
    StrikeRocket* s = rocket(Vec3(-300.0f, 0.0f, 0.0f), 0.0f, 10.0f);
    client.gc->layerLowEffects->deleteChildren();
    for (int i = 0; i < c.ticks; i++) step(c.dt);
    EXPECT_EQ(emitters<Explosion>(client.gc->layerLowEffects), c.puffs) << c.dt;
    EXPECT_EQ(countChildren(server.gc->layerLowEffects), 0);
    // The rocket is removed on both peers before the next case, or it would go on puffing into
    // that count.
    onServer([&] { s->destroy(); });
    deliver();
  }
}

TEST_F(RocketTest, PuffTrailsBehindTheRocketInItsPink) {
  rocket(Vec3(100.0f, 50.0f, 0.0f), ROCKET_TEST_PI / 2, 10.0f);
  client.gc->layerLowEffects->deleteChildren();
  // One step just over the 0.05 s interval makes a single puff. The rocket climbs only 0.6 units
  // meanwhile, so the particle should start near y = 50.6 - 25 = 25.6.
  step(0.06);
  auto* puff = dynamic_cast<Explosion*>(QovBase::fromLink(client.gc->layerLowEffects->firstChild));
  ASSERT_NE(puff, nullptr);
  puff->tick(0, 0);  // the particle takes its start point
  auto* particle = static_cast<Renderable*>(QovBase::fromLink(puff->firstChild));
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->color.argb, 0xFFFF8080u);
  EXPECT_NEAR(particle->position.x, 100.0f, 1.0f);
  EXPECT_LT(particle->position.y, 50.0f - 20.0f) << "25 units behind a rocket heading up";
}

TEST_F(RocketTest, LaunchSoundPlaysOnceInTheFirstClientTickInWhichTheRocketIsInView) {
  Sound* engine = sound("rocketSound");
  // One far above the view, flying slowly further up, and one diving into the view.
  StrikeRocket* away = rocket(Vec3(0.0f, 5000.0f, 0.0f), ROCKET_TEST_PI / 2, 10.0f);
  // At 400 units per second it drops about 8 units a tick, so it stays out of view for the first
  // ticks.
  StrikeRocket* diving = rocket(Vec3(0.0f, 700.0f, 0.0f), -ROCKET_TEST_PI / 2, 400.0f);
  StrikeRocket* c = clientCopy(diving);
  engine->lastPlayTime = kNotPlayed;
  int plays = 0, playStep = -1, firstVisibleStep = -1;
  for (int i = 0; i < 100; i++) {
    step(0.02);
    if (c->bVisible && firstVisibleStep < 0) firstVisibleStep = i;
    if (engine->lastPlayTime != kNotPlayed) {
      plays++;
      playStep = i;
    }
    // Cleared after each step, so that a second play in a later tick would be counted too.
    engine->lastPlayTime = kNotPlayed;
  }
  EXPECT_GT(firstVisibleStep, 0) << "the diving rocket starts out of view";
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(playStep, firstVisibleStep);
  EXPECT_FALSE(c->bSoundPending);
  EXPECT_TRUE(clientCopy(away)->bSoundPending) << "a rocket never in view never plays it";
}

// The scooter on both peers, riding straight with heading h.
class ScooterTest : public RocketTest {
protected:
  Scooter* scooter(float heading) {
    return spawn<Scooter>([&](Scooter* s) {
      s->construct();
      s->motionController->setState(Vec3(0.0f, 0.0f, 0.0f), heading, 0.0f);
    });
  }
};

TEST_F(ScooterTest, ShowsTheFrameOfItsHeadingAndPutsPuffsInFrontOrBehind) {
  const float step9 = 2 * ROCKET_TEST_PI / 9;
  struct Case {
    float heading;
    int frame;
    bool front;
  };
  // The frame is the heading in ninths of a turn, rounded down: 1.5 gives 1. The last ninth,
  // reached as 8.5 or as -0.5, shows frame 0. Headings from 0 up to pi put the puff in front and
  // the other half behind, so the two cases around pi share frame 4 but differ in layer.
  const Case cases[] = {
      {0.0f, 0, true},          {step9 * 1.5f, 1, true},    {ROCKET_TEST_PI - 0.02f, 4, true}, {ROCKET_TEST_PI + 0.02f, 4, false},
      {step9 * 7.5f, 7, false}, {step9 * 8.5f, 0, false},   {-step9 * 0.5f, 0, false},
  };
  for (const Case& c : cases) {
    Scooter* s = scooter(c.heading);
    Scooter* p = clientCopy(s);
    client.gc->layerEffects->deleteChildren();
    client.gc->layerLowEffects->deleteChildren();
    step(0.06);
    EXPECT_EQ(p->pSkin, p->frames->frames[static_cast<size_t>(c.frame)]) << c.heading;
    const int front = emitters<Smoke>(client.gc->layerEffects), back = emitters<Smoke>(client.gc->layerLowEffects);
    EXPECT_EQ(front, c.front ? 1 : 0) << c.heading;
    EXPECT_EQ(back, c.front ? 0 : 1) << c.heading;
    onServer([&] { s->destroy(); });
    deliver();
  }
}

TEST_F(ScooterTest, ShotScooterDiesWithoutABurstOrSoundOfItsOwn) {
  Scooter* s = scooter(0.0f);
  client.gc->layerEffects->deleteChildren();
  client.gc->layerLowEffects->deleteChildren();
  for (const char* name : {"sleighBells", "explosionMedium"}) sound(name)->lastPlayTime = kNotPlayed;
  // Only the death is delivered, with no step(), so no exhaust puff from a tick can land in the
  // cleared layers.
  onServer([&] { s->die(nullptr); });
  deliver();
  EXPECT_EQ(countChildren(client.gc->layerEffects), 0);
  EXPECT_EQ(sound("explosionMedium")->lastPlayTime, kNotPlayed);
  EXPECT_TRUE(s->bDead);
}

}  // namespace
