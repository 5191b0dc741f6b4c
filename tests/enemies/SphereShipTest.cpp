// The sphere ship: entry, beam cross on arrival, spin limit, death leaves the beams.
#include "enemies/SphereShip.h"

#include <cmath>

#include "enemies/BossFixture.h"
#include "enemies/MotionController.h"
#include "weapons/TaperBeamGreen.h"

namespace {

constexpr float SPHERE_SHIP_TEST_PI = 3.14159265f;

class SphereShipTest : public BossFixture {
public:
  SphereShip* spawnShip() {
    return peers.spawn<SphereShip>([](SphereShip* s) { s->construct(); });
  }
};

TEST_F(SphereShipTest, TheFirstCrossComesOutWhereTheEntryEnds) {
  SphereShip* ship = spawnShip();
  EXPECT_EQ(ship->health, 100000);
  // No beam exists at 3.9 s and four exist at 4.1 s, so the pair of checks brackets the arrival
  // without depending on the exact tick.
  peers.run(3.9);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  peers.run(0.2);
  // Both counts are asserted before the loop, because the loop checks nothing on an empty layer.
  // The client count shows that the beams were replicated as well.
  ASSERT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 4);
  ASSERT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 4);
  int i = 0;
  for (BasicLinkIterator it(peers.server.gc->layerEnemyShots); !it.bEnd; it.next(), i++) {
    auto* beam = static_cast<TaperBeam*>(QovBase::fromLink(it.current));
    EXPECT_TRUE(beam->getClass()->isDerivedFrom(&TaperBeamGreen::classRecord));
    // The index stands for the order in the layer, so the beams must be added at headings 0, π/2,
    // π and 3π/2 in that sequence.
    EXPECT_NEAR(beam->heading, i * SPHERE_SHIP_TEST_PI / 2.0f, 1e-4f);
    EXPECT_NEAR(beam->position.x, 0.0f, 0.5f);
    EXPECT_NEAR(beam->position.y, 150.0f, 0.5f);
    EXPECT_FLOAT_EQ(beam->spreadAngle, SPHERE_SHIP_TEST_PI / 8.0f);
  }
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(SphereShipTest, EveryHopTakesFourSecondsWhateverItsLength) {
  SphereShip* ship = spawnShip();
  peers.run(4.05);
  for (int hop = 0; hop < 3; hop++) {
    int before = EnemyPeers::countChildren(peers.server.gc->layerEnemyShots);
    // A pass covers 3.9 s and then 0.15 s. The count must be 0 after the first part and 4 after
    // the second, so a hop whose duration followed its distance would miss the window.
    peers.run(3.9);
    // The beams of the last cross have gone (they live 1 s); no new cross yet.
    EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0) << "hop " << hop << " " << before;
    peers.run(0.15);
    EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 4) << "hop " << hop;
    Vec3 at = ship->position;
    // The position is read just after arrival, so it is a hop's destination: x within ±300 and y
    // from -150 to 200, with half a unit of slack.
    EXPECT_GE(at.x, -300.5f);
    EXPECT_LE(at.x, 300.5f);
    EXPECT_GE(at.y, -150.5f);
    EXPECT_LE(at.y, 200.5f);
  }
}

TEST_F(SphereShipTest, SpinStaysWithinOneTurnPerSecond) {
  // Heading 0 lowers the rate by 0.05, π raises it by 0.05 and π/2 leaves it alone. The last two
  // cases reach the limit: -6.27 - 0.05 = -6.32 is held at -2π, about -6.283, and 6.28 + 0.05 =
  // 6.33 is held at 2π.
  struct Case {
    float start, heading, next;
  } cases[] = {{0.0f, 0.0f, -0.05f},       {0.0f, SPHERE_SHIP_TEST_PI, 0.05f},          {1.0f, SPHERE_SHIP_TEST_PI / 2, 1.0f},
               {-6.27f, 0.0f, -2 * SPHERE_SHIP_TEST_PI},    {6.28f, SPHERE_SHIP_TEST_PI, 2 * SPHERE_SHIP_TEST_PI}};
  for (const Case& c : cases) EXPECT_NEAR(SphereShip::nextSpinRate(c.start, c.heading), c.next, 1e-4f);
}

TEST_F(SphereShipTest, DeathLeavesTheBeamsInFlight) {
  SphereShip* ship = spawnShip();
  peers.run(4.1);
  ASSERT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 4);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // The damage is ten times the starting health of 100000, so one hit kills.
  peers.hit(ship, shot, 1000000);
  EXPECT_EQ(peers.server.players[0]->score, 75000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 4);
  peers.step(1.0 / 60.0);
  // A beam whose projector is gone ends at the next serving-side tick.
  peers.step(1.0 / 60.0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 0);
}

}  // namespace
