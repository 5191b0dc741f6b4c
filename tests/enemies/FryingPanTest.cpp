// Frying pans: the orbit around the owner's ship, the angle pulled back every 100th network
// tick, a shield in the players' circle list that goes at its first enemy contact.
#include "enemies/FryingPan.h"

#include "enemies/EggShip.h"
#include "enemies/WaveEnemyFixture.h"
#include "support/Pi.h"

namespace {

class FryingPanTest : public WaveEnemyFixture {
public:
  // A pan owned by player 0, whose ship stand-in stands at (x, y) on both peers.
  FryingPan* spawnPan(float x, float y, float radius, float speed, float offset) {
    ship = shipAt(x, y);
    for (EnemyPeer* peer : {&peers.server, &peers.client})
      peer->players[0]->ship.set(peer->role->findObject(ship->objectUID));
    FryingPan* pan = nullptr;
    peers.onServer([&] {
      pan = new FryingPan();
      peers.server.role->registerObject(pan, 0);
      pan->construct(peers.server.players[0], radius, speed, offset);
      pan->rpc_netPostReplicate();
      pan->rpc_netPostSpawn();
      peers.server.gc->layerShips->rpc_addChild(pan);
    });
    peers.deliver();
    return pan;
  }
  // Ticks the pans (the ship layer) on both peers.
  void tickPans(double dt) {
    peers.time += dt;
    peers.as(peers.server.role, [&] { peers.server.gc->layerShips->tick(peers.time, dt); });
    peers.deliver();
    peers.as(peers.client.role, [&] { peers.client.gc->layerShips->tick(peers.time, dt); });
  }
  BossTargetShip* ship = nullptr;
};

TEST_F(FryingPanTest, OrbitsTheShipAQuarterTurnAheadOfItsRotation) {
  FryingPan* pan = spawnPan(100.0f, -200.0f, 60.0f, PI, 0.0f);
  FryingPan* copy = peers.clientCopy(pan);
  tickPans(0.0);
  for (FryingPan* p : {pan, copy}) {
    EXPECT_NEAR(p->position.x, 160.0f, 1e-3f);
    EXPECT_NEAR(p->position.y, -200.0f, 1e-3f);
    EXPECT_NEAR(p->rotation.z, -PI / 2.0f, 1e-5f);
  }
  for (int i = 0; i < 10; i++) tickPans(0.1);
  // Half a turn in one second; the client's speed arrived as a 16-bit float, so it lags a little
  // until the next pull-back.
  for (FryingPan* p : {pan, copy}) {
    float a = p->angularSpeed;
    EXPECT_NEAR(a, PI, 0.002f);
    EXPECT_NEAR(p->position.x, 100.0f + 60.0f * std::cos(a), 0.01f);
    EXPECT_NEAR(p->position.y, -200.0f + 60.0f * std::sin(a), 0.01f);
    EXPECT_NEAR(p->rotation.z, a - PI / 2.0f, 1e-4f);
    EXPECT_GE(p->angle, 0.0f);
    EXPECT_LT(p->angle, 2.0f * PI);
  }
  // Its circle stands in the players' list (offset 14 units back along the pan), the pan takes
  // no damage.
  EXPECT_EQ(EnemyPeers::countChildren(&peers.server.gc->playerCircles), 2);
  EXPECT_FLOAT_EQ(pan->firstCircle()->radius, 22.0f);
  EXPECT_EQ(pan->takeDamage(nullptr, 100, 0, 0, 0, 0, pan->firstCircle()), 0);
}

TEST_F(FryingPanTest, EveryHundredthNetworkTickPullsTheClientAngleBack) {
  FryingPan* pan = spawnPan(0.0f, 0.0f, 60.0f, 1.0f, 0.0f);
  FryingPan* copy = peers.clientCopy(pan);
  tickPans(0.1);
  copy->angle += 1.0f;
  for (int32_t step : {99, 101, 100}) {
    peers.server.role->stepCount = step;
    peers.server.role->bStepped = true;
    tickPans(0.0);
    if (step != 100) {
      EXPECT_NEAR(copy->angle - pan->angle, 1.0f, 1e-4f) << step;
    }
  }
  EXPECT_NEAR(copy->angle, pan->angle, 1e-3f);
}

TEST_F(FryingPanTest, GoesAtItsFirstEnemyContact) {
  FryingPan* pan = spawnPan(0.0f, 0.0f, 60.0f, 0.0f, 0.0f);
  tickPans(0.0);
  int32_t uid = pan->objectUID;
  EggShip* enemy = peers.spawn<EggShip>([](EggShip* s) { s->construct(); });
  placeAt(enemy, 46.0f, 0.0f);
  peers.step(0.0);
  // Marked dead in its tick and removed by the layer's pass on every peer.
  tickPans(0.0);
  EXPECT_TRUE(peers.gone(uid));
  EXPECT_FALSE(enemy->bDead);
}

TEST_F(FryingPanTest, AShiplessOwnerLeavesThePanWhereItIs) {
  FryingPan* pan = spawnPan(100.0f, 100.0f, 60.0f, 1.0f, 0.0f);
  tickPans(0.0);
  Vec3 at = pan->position;
  peers.server.players[0]->ship.set(nullptr);
  tickPans(0.5);
  EXPECT_FLOAT_EQ(pan->position.x, at.x);
  EXPECT_FLOAT_EQ(pan->position.y, at.y);
}

}  // namespace
