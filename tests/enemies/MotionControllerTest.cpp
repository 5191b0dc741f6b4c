/*
 * Moves path enemies through queued movers on a server and a client and checks that both show them
 * at the same place, within the error of 16-bit floats on the client. Movers are set up and queued
 * on the server, delivered, and then advanced by stepping both peers; the controller turns the
 * first mover's state into the enemy's position and rotation. A mover that reaches its end stays
 * first until the following step, which retires it and starts the next one, so the exact number of
 * steps matters. The follower tests add a second enemy whose state is blended into its leader's
 * frame.
 */
#include "enemies/MotionController.h"

#include <cmath>

#include "enemies/EnemyPeers.h"
#include "enemies/MoverArc.h"
#include "enemies/MoverLine.h"
#include "enemies/MoverPath.h"
#include "enemies/MoverSpin.h"
#include "enemies/PathEnemy.h"

namespace {

constexpr float MOTION_CONTROLLER_TEST_PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;
// Positions reach the client as 16-bit floats.
constexpr float WIRE = 0.5f;

// A path enemy on both peers that stays without followers, and helpers that queue movers on it
// the way the wave builders do.
class MotionControllerTest : public ::testing::Test {
public:
  void SetUp() override {
    enemy = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); });
    keep(enemy);
  }
  // Without followers a path enemy is removed in its first authority tick. The flag is set on both
  // copies by hand, so that neither peer drops the enemy.
  void keep(PathEnemy* e) {
    e->bRemoveWhenEmpty = false;
    peers.clientCopy(e)->bRemoveWhenEmpty = false;
  }
  MotionController* mc() { return enemy->motionController; }
  MotionController* clientMc() { return peers.clientCopy(enemy)->motionController; }
  // Registers the mover first, sets it up before the replicate and spawn calls, and adds it to the
  // controller last, so that it joins the queue complete. Returns the server's mover; the client's
  // exists once deliver has run.
  template <class M>
  M* queue(PathEnemy* e, const std::function<void(M*)>& setUp) {
    M* mover = nullptr;
    peers.onServer([&] {
      mover = new M();
      peers.server.role->registerObject(mover, 0);
      setUp(mover);
      mover->rpc_netPostReplicate();
      mover->rpc_netPostSpawn();
      e->motionController->rpc_addChild(mover);
    });
    peers.deliver();
    return mover;
  }
  // With bRate the speed is the share of the move done per second, otherwise it is in units per
  // second. A null enemy means the fixture's own.
  MoverLine* line(const Vec3& target, float speed, bool bRate, PathEnemy* e = nullptr) {
    return queue<MoverLine>(e ? e : enemy, [&](MoverLine* m) { m->setTarget(speed, bRate, target); });
  }
  // Sets the controller's own state directly, without a mover. A blend of 0 keeps the enemy in its
  // own frame, 1 puts it fully into its leader's.
  void place(PathEnemy* e, const Vec3& at, float rotation, float blend) {
    peers.onServer([&] { e->motionController->setState(at, rotation, blend); });
    peers.deliver();
  }
  void expectBothAt(const Vec3& at, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_NEAR(mc()->outputPosition.x, at.x, 1e-3f);
    EXPECT_NEAR(mc()->outputPosition.y, at.y, 1e-3f);
    EXPECT_NEAR(clientMc()->outputPosition.x, at.x, WIRE);
    EXPECT_NEAR(clientMc()->outputPosition.y, at.y, WIRE);
    EXPECT_NEAR(enemy->position.x, at.x, 1e-3f);
    EXPECT_NEAR(peers.clientCopy(enemy)->position.y, at.y, WIRE);
  }

  EnemyPeers peers;
  PathEnemy* enemy = nullptr;
};

TEST_F(MotionControllerTest, TimedMoversTakeTheirLengthOverTheirSpeed) {
  struct Case {
    const char* name;
    std::function<Mover*(MotionControllerTest&)> make;
    double seconds;
  };
  // Expected times are length over speed: 300 / 150 = 2 s, 600 / 300 = 2 s, and for the arc 100 *
  // pi/2 / (50 pi) = 1 s. The first line ignores its length, as a rate of 0.5 takes 2 s for any
  // distance.
  const Case cases[] = {
      {"line at a rate of 0.5", [](MotionControllerTest& t) { return t.line({900, 40, 0}, 0.5f, true); }, 2.0},
      {"line of 300 units at 150", [](MotionControllerTest& t) { return t.line({300, 0, 0}, 150.0f, false); }, 2.0},
      {"path of 600 units at 300",
       [](MotionControllerTest& t) {
         return t.queue<MoverPath>(t.enemy, [](MoverPath* m) {
           m->setSpeed(300.0f, false);
           m->addPoint({0, 0, 0}, {200, 0, 0});
           m->addPoint({600, 0, 0}, {200, 0, 0});
         });
       },
       2.0},
      {"quarter arc of radius 100 at 50 pi",
       [](MotionControllerTest& t) {
         return t.queue<MoverArc>(t.enemy, [](MoverArc* m) { m->setArc(50.0f * MOTION_CONTROLLER_TEST_PI, false, {0, 0, 0}, MOTION_CONTROLLER_TEST_PI / 2.0f, false); });
       },
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The enemy is shared by all cases, so the previous mover is dropped and the start position
    // restored; lines and arcs begin where the enemy stands.
    peers.onServer([&] { mc()->clear(); });
    peers.deliver();
    place(enemy, {0, 0, 0}, 0.0f, 0.0f);
    // The arc takes its radius from the enemy's distance to the centre, which would be zero at the
    // origin.
    if (std::string(c.name).find("arc") != std::string::npos) place(enemy, {100, 0, 0}, 0.0f, 0.0f);
    Mover* mover = c.make(*this);
    // Stops one step short of the end: 1.95 of 2 s is a progress of 0.975, and 0.95 of 1 s is
    // 0.95, both below 0.99.
    peers.run(c.seconds - 0.05, 0.05);
    EXPECT_LT(mover->progress, 0.99f);
    peers.step(0.05);
    EXPECT_NEAR(mover->progress, 1.0f, 1e-3f);
    EXPECT_NEAR(peers.clientCopy(mover)->progress, 1.0f, 1e-3f);
  }
}

TEST_F(MotionControllerTest, MoversPlaceTheEnemyAlikeOnBothPeers) {
  line({100, 0, 0}, 0.5f, true);
  peers.run(1.0, 0.25);
  expectBothAt({50, 0, 0}, "half way along the line");
  peers.run(1.0, 0.25);
  expectBothAt({100, 0, 0}, "line done");

  auto* arc = queue<MoverArc>(enemy, [](MoverArc* m) { m->setArc(1.0f, true, {0, 0, 0}, MOTION_CONTROLLER_TEST_PI / 2.0f, false); });
  peers.step(0.25);  // retires the line; the arc runs its first quarter
  peers.run(0.25, 0.25);
  float a = MOTION_CONTROLLER_TEST_PI / 4.0f;
  expectBothAt({100 * std::cos(a), 100 * std::sin(a), 0}, "half way round the arc");
  // The arc's rotation is the direction of travel, a quarter turn ahead of the angle at which the
  // enemy stands.
  EXPECT_NEAR(arc->rotation, a + MOTION_CONTROLLER_TEST_PI / 2.0f, 1e-5f);
  EXPECT_NEAR(enemy->rotation.z, a + MOTION_CONTROLLER_TEST_PI / 2.0f, 1e-5f);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(MotionControllerTest, TheNextMoverStartsFromTheCommittedEndState) {
  line({100, 0, 0}, 1.0f, true);
  auto* second = line({100, 100, 0}, 1.0f, true);
  peers.run(1.0, 0.25);
  // The first line ended exactly in the last step, and the second has not moved yet: a mover never
  // starts in the step that completes the one before.
  EXPECT_FLOAT_EQ(second->progress, 0.0f);
  peers.step(0.25);
  EXPECT_EQ(mc()->firstMover(), second);
  EXPECT_EQ(clientMc()->firstMover(), peers.clientCopy(second));
  // The retired line is kept here instead of being destroyed, since a looping queue would need it
  // again.
  EXPECT_EQ(EnemyPeers::countChildren(mc()->finishedMovers), 1);
  expectBothAt({100, 25, 0}, "second line a quarter in");
  // Three steps complete the second line, and the fourth retires it and finds the queue empty.
  peers.run(1.0, 0.25);
  // Queue empty and not looping: the finished movers are destroyed on both peers.
  EXPECT_FALSE(mc()->hasMovers());
  EXPECT_EQ(EnemyPeers::countChildren(mc()->finishedMovers), 0);
  EXPECT_EQ(EnemyPeers::countChildren(clientMc()->finishedMovers), 0);
  expectBothAt({100, 100, 0}, "queue done");
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(MotionControllerTest, ALoopingQueueRunsAgainFromWhereItStands) {
  auto* path = queue<MoverPath>(enemy, [](MoverPath* m) {
    m->setSpeed(1.0f, true);
    m->addPoint({0, 0, 0}, {30, 0, 0});
    m->addPoint({100, 0, 0}, {30, 0, 0});
  });
  // At a rate of 2 the line takes 0.5 s, two of the steps below.
  auto* back = line({100, 100, 0}, 2.0f, true);
  peers.onServer([&] { mc()->setLooping(true); });
  peers.deliver();
  peers.run(1.0, 0.25);   // path done
  peers.run(0.5, 0.25);   // line retires the path, then runs to its end
  expectBothAt({100, 100, 0}, "line done");
  peers.step(0.25);  // both finished: queued again in order, the path restarts at its first point
  EXPECT_EQ(mc()->firstMover(), path);
  EXPECT_EQ(EnemyPeers::countChildren(mc()), 2);
  EXPECT_EQ(EnemyPeers::countChildren(clientMc()), 2);
  // A quarter of the path is near x = 25, but not exactly, because the curve's tangents of 30
  // units make the spacing uneven; hence the wide tolerance.
  EXPECT_NEAR(path->position.x, 25.0f, 2.0f);
  EXPECT_NEAR(path->position.y, 0.0f, 1e-3f);
  peers.run(0.75, 0.25);
  // The path reached its end in the step before; this one retires it and starts the line.
  peers.step(0.25);
  EXPECT_EQ(mc()->firstMover(), back);
  // The line starts again from where the path ended.
  EXPECT_NEAR(back->start.x, 100.0f, 1e-3f);
  EXPECT_NEAR(back->start.y, 0.0f, 1e-3f);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(MotionControllerTest, ANewSpeedWaitsForTheNextRun) {
  auto* mover = line({100, 0, 0}, 1.0f, true);
  peers.step(0.25);
  peers.onServer([&] { mover->setSpeed(4.0f, true); });
  peers.deliver();
  peers.step(0.25);
  // Two steps at the old rate of 1 give 0.5. Had the new speed of 4 applied at once, the second
  // step would have finished the line. The speed field already holds the new value on both peers,
  // while the rate in use is left alone.
  EXPECT_FLOAT_EQ(mover->progress, 0.5f);
  EXPECT_FLOAT_EQ(mover->rate, 1.0f);
  EXPECT_FLOAT_EQ(peers.clientCopy(mover)->speed, 4.0f);
}

TEST_F(MotionControllerTest, AZeroLengthMoveCompletesAtOnceEvenWithoutTime) {
  place(enemy, {30, 40, 0}, 0.0f, 0.0f);
  // The target is where the enemy already stands. A zero length together with a zero time step
  // must not become 0 / 0, as a NaN would spread from the progress into the positions; hence the
  // finite checks.
  auto* still = line({30, 40, 0}, 100.0f, false);
  peers.step(0.0);
  EXPECT_FLOAT_EQ(still->progress, 1.0f);
  EXPECT_TRUE(std::isfinite(mc()->outputPosition.x));
  EXPECT_TRUE(std::isfinite(peers.clientCopy(still)->progress));
  expectBothAt({30, 40, 0}, "after a zero step");
}

TEST_F(MotionControllerTest, SpinWrapsAndNeverFinishes) {
  auto* spin = queue<MoverSpin>(enemy, [](MoverSpin* m) { m->setSpin(0.0f, -1.0f); });
  peers.run(1.0, 0.25);
  // One second at -1 radian per second gives -1, which is wrapped into the range from 0 to 2 pi.
  EXPECT_NEAR(spin->rotation, TWO_PI - 1.0f, 1e-5f);
  EXPECT_NEAR(enemy->rotation.z, TWO_PI - 1.0f, 1e-5f);
  peers.run(10.0, 0.25);
  EXPECT_EQ(mc()->firstMover(), spin);
  EXPECT_FLOAT_EQ(mc()->blend, 0.0f);
  // After 11 s in total the angle is -11 radians; two full turns are added to bring it back into
  // range, about 1.57.
  EXPECT_NEAR(spin->rotation, std::fmod(TWO_PI * 2 - 11.0f, TWO_PI), 1e-4f);
}

// Mode 1 gives minus half the cosine of the heading, so headings 0 and pi lean opposite ways and
// pi/2 gives none. Mode 2 leans half as far at heading 0, mode 0 is always upright, and modes 3
// and 4 take the heading itself. The unknown mode 7 leaves the rotation as it was.
TEST(MotionControllerRotationTest, RotationModesTurnTheHeading) {
  struct Case {
    int32_t mode;
    float heading;
    float expected;
  } cases[] = {
      {1, 0.0f, -0.5f}, {1, MOTION_CONTROLLER_TEST_PI, 0.5f},      {1, MOTION_CONTROLLER_TEST_PI / 2.0f, 0.0f}, {2, 0.0f, -0.25f},
      {0, 2.0f, 0.0f},  {3, 2.0f, 2.0f},    {4, 2.0f, 2.0f},      {7, 2.0f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " heading " << c.heading);
    MotionController controller;
    // A value no other case expects, so an untouched rotation can be told from a computed one.
    controller.stateRotation = 0.75f;
    controller.rotationMode = c.mode;
    auto* spin = new MoverSpin();
    controller.appendChild(spin);
    spin->rotation = c.heading;
    // A tick of zero length leaves the spin's heading as set, so the result shows the conversion
    // alone.
    controller.tick(0.0, 0.0);
    EXPECT_NEAR(controller.stateRotation, c.expected, 1e-6f);
    EXPECT_NEAR(controller.outputRotation, c.expected, 1e-6f);
  }
}

// A follower in the frame of a leader at (200, 0).
class MotionFollowerTest : public MotionControllerTest {
protected:
  void SetUp() override {
    MotionControllerTest::SetUp();
    place(enemy, {200, 0, 0}, 0.0f, 0.0f);
    // A step without time brings the leader's shown position up to date before the follower is
    // attached to its frame.
    peers.step(0.0);
    follower = peers.spawn<PathEnemy>([](PathEnemy* e) { e->construct(); }, false);
    keep(follower);
    peers.onServer([&] { enemy->attachFollower(follower); });
    peers.deliver();
  }
  PathEnemy* follower = nullptr;
};

TEST_F(MotionFollowerTest, BlendRampsTheFollowerIntoTheLeadersFrame) {
  place(follower, {0, 50, 0}, 0.0f, 0.0f);
  auto* ramp = queue<MoverLine>(follower, [](MoverLine* m) {
    // The target is the follower's own position, so the blend is the one thing that changes. Half
    // way through, x is 0 + 0.5 * 200 = 100, while y stays 50 because the leader's y is 0.
    m->setTarget(1.0f, true, {0, 50, 0});
    m->blendEnd = 1.0f;
  });
  peers.step(0.5);
  EXPECT_FLOAT_EQ(ramp->blend, 0.5f);
  EXPECT_NEAR(follower->position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(follower->position.y, 50.0f, 1e-3f);
  peers.run(1.0, 0.5);
  EXPECT_FLOAT_EQ(follower->motionController->blend, 1.0f);
  EXPECT_NEAR(follower->position.x, 200.0f, 1e-3f);
  EXPECT_NEAR(peers.clientCopy(follower)->position.x, 200.0f, WIRE);
  EXPECT_EQ(follower->motionController->relativeTo.get(), enemy);
  EXPECT_EQ(peers.clientCopy(follower)->motionController->relativeTo.get(), peers.clientCopy(enemy));
}

TEST_F(MotionFollowerTest, ALeadersDeathDropsTheFollowerBackToItsOwnState) {
  place(follower, {0, 50, 0}, 0.0f, 1.0f);
  EXPECT_NEAR(follower->motionController->outputPosition.x, 200.0f, 1e-3f);
  // The follower is moved to the enemy layer before its leader is destroyed, so that it isn't
  // taken down as a child.
  peers.onServer([&] {
    peers.server.gc->layerEnemies->rpc_removeChild(enemy);
    enemy->removeChild(follower);
    peers.server.gc->layerEnemies->appendChild(follower);
    enemy->destroy();
  });
  peers.step(0.1);
  // The reference to the leader has become null by itself, and the follower falls back to its own
  // state of (0, 50) although its blend is still 1.
  EXPECT_EQ(follower->motionController->relativeTo.get(), nullptr);
  EXPECT_NEAR(follower->position.x, 0.0f, 1e-3f);
  EXPECT_NEAR(follower->position.y, 50.0f, 1e-3f);
}

}  // namespace
