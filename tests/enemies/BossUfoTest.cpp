// The UFO boss and its armed variants: turret mounts, entry curve, volleys, death.
#include "enemies/BossUfo.h"

#include "enemies/BossFixture.h"
#include "enemies/BossUfoArmed1.h"
#include "enemies/BossUfoArmed4.h"
#include "enemies/LaserGun.h"
#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "engine/BezierSegment.h"

namespace {

class BossUfoTest : public BossFixture {
public:
  template <class T>
  T* spawnUfo() {
    return peers.spawn<T>([](T* u) { u->construct(); });
  }
  static int turrets(BossUfo* ufo) {
    int n = 0;
    for (BasicLinkIterator it(ufo); !it.bEnd; it.next())
      if (QovBase::fromLink(it.current)->getClass()->isDerivedFrom(&LaserGun::classRecord)) n++;
    return n;
  }
};

TEST_F(BossUfoTest, VariantsMountTheirTurretsHealthAndPoints) {
  struct Case {
    std::function<BossUfo*()> spawn;
    int turrets;
    int32_t health, points;
  } cases[] = {{[&] { return spawnUfo<BossUfoArmed1>(); }, 3, 20000, 25000},
               {[&] { return spawnUfo<BossUfoArmed4>(); }, 6, 180000, 500000}};
  for (const Case& c : cases) {
    BossUfo* ufo = c.spawn();
    SCOPED_TRACE(ufo->getClass()->name);
    EXPECT_EQ(turrets(ufo), c.turrets);
    EXPECT_EQ(turrets(peers.clientCopy(ufo)), c.turrets);
    for (int link = 1; link <= c.turrets; link++) {
      ASSERT_NE(ufo->turret(link), nullptr);
      EXPECT_EQ(peers.clientCopy(ufo)->turret(link), peers.clientCopy(ufo->turret(link)));
    }
    EXPECT_EQ(ufo->health, c.health);
    EXPECT_EQ(ufo->points, c.points);
    EXPECT_EQ(ufo->weakMask, 0x1Cu);
  }
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(BossUfoTest, TheEntryCurveAlwaysBendsThroughThreeTenthsOfTheHeight) {
  for (uint32_t seed : {1u, 7u, 99u}) {
    seedBoth(seed);
    BossUfo* ufo = spawnUfo<BossUfoArmed1>();
    peers.run(1.05);
    ASSERT_EQ(ufo->state, BossUfo::FLY);
    auto* path = static_cast<MoverPath*>(ufo->motionController->firstMover());
    ASSERT_NE(path, nullptr);
    // The first segment ends at the middle point.
    auto* first = static_cast<BezierSegment*>(QovBase::fromLink(path->path.segments.firstChild));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->p1.y, 0.3f * 600.0f, 0.5f) << "seed " << seed;
  }
}

TEST_F(BossUfoTest, VolleysFireAfterTheFlightAndDeathClearsTheShots) {
  BossUfo* ufo = spawnUfo<BossUfoArmed1>();
  // 1 s wait, a 4 s flight, 1 s of aiming, then the first volley (two lasers and a beam).
  peers.run(5.9);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  peers.run(0.2);
  EXPECT_EQ(ufo->volleyCount, 1);
  EXPECT_GE(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 3);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots),
            EnemyPeers::countChildren(peers.server.gc->layerEnemyShots));
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  EXPECT_EQ(peers.hit(ufo->turret(1), shot, 1000), 0);
  EXPECT_EQ(ufo->health, 20000);
  peers.hit(ufo, shot, 1000000);
  EXPECT_EQ(peers.server.players[0]->score, 25000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 0);
}

}  // namespace
