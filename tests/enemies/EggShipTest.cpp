// Egg ships: planet-scaled health, bursts of four eggs against the course, one ricochet sound
// per half second, the explosion on the client.
#include "enemies/EggShip.h"

#include "enemies/Egg.h"
#include "enemies/WaveEnemyFixture.h"

namespace {

// Ships are spawned on the server through the peers, so a test gets the serving side's object and
// has to ask clientCopy for the other one.
class EggShipTest : public WaveEnemyFixture {
public:
  EggShip* spawnShip() {
    return peers.spawn<EggShip>([](EggShip* s) { s->construct(); });
  }
};

TEST_F(EggShipTest, HealthGrowsWithThePlanetPointsDoNot) {
  // The three rows fit 200 health for each planet past the first, with 1000 as the floor: planet 4
  // gives 1000 + 3 * 200 = 1600.
  for (auto [planet, health] : {std::pair{0, 1000}, {1, 1000}, {4, 1600}}) {
    peers.setGame(planet, 0);
    EggShip* ship = spawnShip();
    for (EggShip* copy : {ship, peers.clientCopy(ship)}) {
      EXPECT_EQ(copy->health, health);
      EXPECT_EQ(copy->points, 7000);
      EXPECT_FLOAT_EQ(copy->firstCircle()->radius, 40.0f);
    }
  }
}

TEST_F(EggShipTest, FiresFourEggsAQuarterSecondApartEveryThreeSeconds) {
  EggShip* ship = spawnShip();
  placeAt(ship, 0.0f, 100.0f, 0.0f);  // flying right: the eggs go left
  std::vector<double> shots;
  std::set<int32_t> seen;
  auto eggs = [&] { return childrenOf(peers.server.gc->layerEnemyShots); };
  Egg* first = nullptr;
  // Stops in the frame the first egg appears, so its start position can be checked before it has
  // flown far.
  for (int i = 0; i < 60 * 7; i++) {
    peers.step(1.0 / 60.0);
    size_t before = seen.size();
    noteChildren(peers.server.gc->layerEnemyShots, seen);
    if (seen.size() > before) shots.push_back(peers.time);
    if (!first && !eggs().empty()) first = static_cast<Egg*>(eggs()[0]);
    if (first) break;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->velocity.x, -200.0f, 0.01f);
  EXPECT_NEAR(first->velocity.y, 0.0f, 0.01f);
  EXPECT_EQ(first->pSkin, qov->resourceManager->find("egg:3"));
  // From 30 units below the ship's centre (one frame of flight since).
  EXPECT_NEAR(first->position.y, 70.0f, 0.01f);
  // At 200 units a second an egg covers about 3.3 units in one frame of 1/60 s, which the
  // tolerance of 4 allows for.
  EXPECT_NEAR(first->position.x, 0.0f, 4.0f);
  // Goes on with the same seen and shots, so the first egg is not counted twice. Bursts start near
  // 3.0 and 6.75 s and a third would be due near 10.5, so stopping after 8 s leaves exactly eight
  // shots.
  for (int i = 0; i < 60 * 7; i++) {
    peers.step(1.0 / 60.0);
    size_t before = seen.size();
    noteChildren(peers.server.gc->layerEnemyShots, seen);
    if (seen.size() > before) shots.push_back(peers.time);
    if (peers.time > 8.0) break;
  }
  ASSERT_EQ(shots.size(), 8u);
  EXPECT_NEAR(shots[0], 3.0, 0.05);
  for (int i = 1; i < 4; i++) EXPECT_NEAR(shots[i] - shots[i - 1], 0.25, 0.02);
  // The three seconds run from the last egg of a burst, not from its first.
  EXPECT_NEAR(shots[4] - shots[3], 3.0, 0.02);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(EggShipTest, RicochetsAtMostTwiceASecondAndNotOnTheKill) {
  EggShip* ship = spawnShip();
  EggShip* copy = peers.clientCopy(ship);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  advanceEngineTime(1000);
  peers.hit(ship, shot, 10);
  double first = copy->lastRicochetTime;
  EXPECT_GT(first, 0.0);
  // 300 ms after the first sound is too early for another; the next 300 make it 600, past the half
  // second.
  advanceEngineTime(300);
  peers.hit(ship, shot, 10);
  EXPECT_EQ(copy->lastRicochetTime, first);
  advanceEngineTime(300);
  peers.hit(ship, shot, 10);
  EXPECT_GT(copy->lastRicochetTime, first);
  double third = copy->lastRicochetTime;
  // A full second passes first, so the silence on the kill cannot come from the half-second limit.
  advanceEngineTime(1000);
  peers.hit(ship, shot, 100000);
  EXPECT_EQ(copy->lastRicochetTime, third);
  EXPECT_EQ(ship->lastRicochetTime, 0.0);  // the serving side plays nothing
  EXPECT_TRUE(ship->bDead);
  EXPECT_EQ(peers.server.players[0]->score, 7000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), 1);
}

}  // namespace
