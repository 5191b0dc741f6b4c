// Bugles: the beep and zap cycle, the beam that hits only the first active ship on it, the
// facing, planet-scaled health and the throttled ricochets.
#include "enemies/Bugle.h"

#include "enemies/WaveEnemyFixture.h"

namespace {

class BugleTest : public WaveEnemyFixture {
public:
  Bugle* spawnBugle(double delay, double interval, int32_t side) {
    return peers.spawn<Bugle>([&](Bugle* b) { b->construct(delay, interval, side); });
  }
};

TEST_F(BugleTest, BeepsThenZapsOnItsCycle) {
  Bugle* bugle = spawnBugle(2.0, 3.0, 1);
  placeAt(bugle, -300.0f, 0.0f);
  BossTargetShip* ship = shipAt(200.0f, 0.0f);
  Bugle* copy = peers.clientCopy(bugle);
  std::vector<double> beeps, zaps;
  int lastState = 0;
  int32_t lastDamage = 0;
  for (int i = 0; i < 60 * 7; i++) {
    peers.step(1.0 / 60.0);
    if (copy->state != lastState && copy->state == Bugle::STATE_BEEP) beeps.push_back(peers.time);
    lastState = copy->state;
    if (ship->damageTaken != lastDamage) zaps.push_back(peers.time);
    lastDamage = ship->damageTaken;
  }
  ASSERT_EQ(beeps.size(), 2u);
  ASSERT_EQ(zaps.size(), 2u);
  // Each timed state change lands on a frame: a frame of lateness per change at most.
  EXPECT_NEAR(beeps[0], 2.0, 0.05);
  EXPECT_NEAR(zaps[0], 2.5, 0.05);
  EXPECT_NEAR(beeps[1], 5.5, 0.075);
  EXPECT_NEAR(zaps[1], 6.0, 0.09);
  EXPECT_EQ(ship->damageTaken, 2 * Bugle::ZAP_DAMAGE);
  // The client copy of the ship took the same hits; the beam shows on the client only.
  EXPECT_EQ(peers.clientCopy(ship)->damageTaken, 2 * Bugle::ZAP_DAMAGE);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerLowEffects), 0);
  EXPECT_GE(EnemyPeers::countChildren(peers.client.gc->layerLowEffects), 1);
}

TEST_F(BugleTest, TheBeamHitsOnlyTheFirstActiveShipAlongItsFacing) {
  struct Case {
    int32_t side;
    bool bFirstInactive;
    int32_t first, second, behind;
  };
  for (Case c : {Case{1, false, 100, 0, 0}, Case{1, true, 0, 100, 0}, Case{-1, false, 0, 0, 100}}) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << (c.bFirstInactive ? " inactive" : ""));
    Bugle* bugle = spawnBugle(0.0, 100.0, c.side);
    placeAt(bugle, 0.0f, 0.0f);
    peers.step(1.0 / 60.0);
    // The bell's mouth: 48 units along the facing, 15 below.
    Vec3 m = bugle->muzzle();
    EXPECT_NEAR(m.x, 48.0f * c.side, 1e-3f);
    EXPECT_NEAR(m.y, -15.0f, 1e-3f);
    BossTargetShip* first = shipAt(150.0f, -15.0f);
    BossTargetShip* second = shipAt(300.0f, -15.0f);
    BossTargetShip* behind = shipAt(-200.0f, -15.0f);
    if (c.bFirstInactive) {
      peers.onServer([&] { first->setInactive(true); });
      peers.deliver();
    }
    peers.onServer([&] { bugle->sendAttack(0.0f, 0.0f, 0.0f, 0); });
    peers.deliver();
    EXPECT_EQ(first->damageTaken, c.first);
    EXPECT_EQ(second->damageTaken, c.second);
    EXPECT_EQ(behind->damageTaken, c.behind);
    // Out of the next case's way.
    peers.onServer([&] {
      for (BossTargetShip* s : {first, second, behind}) s->setInactive(true);
      bugle->destroy();
    });
    peers.deliver();
  }
}

TEST_F(BugleTest, HealthPointsAndMirroring) {
  for (auto [planet, health] : {std::pair{0, 500}, {1, 500}, {5, 1100}}) {
    peers.setGame(planet, 0);
    Bugle* bugle = spawnBugle(1.0, 2.0, -1);
    for (Bugle* copy : {bugle, peers.clientCopy(bugle)}) {
      EXPECT_EQ(copy->health, health);
      EXPECT_EQ(copy->points, 15000);
      EXPECT_FLOAT_EQ(copy->scale.x, -1.0f);
      EXPECT_FLOAT_EQ(copy->heading, 3.1415927f);
      EXPECT_EQ(copy->side, -1);
      EXPECT_DOUBLE_EQ(copy->zapInterval, 2.0);
    }
  }
}

TEST_F(BugleTest, RicochetsAreThrottledAndTheKillingHitIsSilent) {
  Bugle* bugle = spawnBugle(10.0, 10.0, 1);
  Bugle* copy = peers.clientCopy(bugle);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  advanceEngineTime(1000);
  int stamps = 0;
  double last = copy->lastRicochetTime;
  for (int i = 0; i < 10; i++) {
    advanceEngineTime(100);
    peers.hit(bugle, shot, 10);
    if (copy->lastRicochetTime != last) stamps++;
    last = copy->lastRicochetTime;
  }
  EXPECT_EQ(stamps, 2);  // one second of hits every 0.1 s
  advanceEngineTime(1000);
  peers.hit(bugle, shot, 100000);
  EXPECT_EQ(copy->lastRicochetTime, last);
  EXPECT_TRUE(bugle->bDead);
  EXPECT_EQ(peers.server.players[0]->score, 15000);
}

}  // namespace
