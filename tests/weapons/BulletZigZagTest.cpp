// The enemy bolts: straight flight at the shooter's speed, the swept test of the players'
// circles, one hit that removes the bolt, removal off screen, agreement of server and client.
#include "weapons/BulletZigZag.h"

#include "engine/Context.h"
#include "weapons/BulletPurpleBolt.h"
#include "weapons/WeaponsFixture.h"

namespace {

constexpr float DOWN = 4.712389f;

class BulletZigZagTest : public WeaponsFixture {
protected:
  void SetUp() override {
    WeaponsFixture::SetUp();
    addResource("bulletZigZag:0", new Skin);
    addResource("bulletPurpleBolt:0", new Skin);
    // A view for the on-screen test.
    qov->currentContext = &view;
    view.tick(0.0, 0.0);
  }
  void TearDown() override {
    qov->currentContext = nullptr;
    WeaponsFixture::TearDown();
  }
  // A bolt of class B made on every peer as a shooter's handler makes it.
  template <class B>
  B* fire(float x, float y, float angle, float speed) {
    B* bolt = nullptr;
    onEveryPeer([&](Peer& peer) {
      auto* b = new B;
      peer.role->registerObject(b, 0);
      b->construct(x, y, 0.0f, angle, speed);
      peer.gc->layerEnemyShots->appendChild(b);
      if (&peer == server.get()) bolt = b;
    });
    return bolt;
  }
  // A ship stand-in with one circle, entered in the players' list of `peer` too.
  DamageTarget* addShip(float x, float y, float radius, Peer& peer) {
    DamageTarget* t = addTarget(x, y, radius, peer);
    t->registerCollisionCircles(&peer.gc->playerCircles);
    return t;
  }
  Context view;

  // One frame on the server.
  void tickServer(QovBase* bolt, double dt) {
    server->activate();
    bolt->tick(0.0, dt);
  }
};

TEST_F(BulletZigZagTest, BothBoltsFlyStraightAtTheirSpeedWithTheirOwnSprite) {
  addClient();
  auto* zag = fire<BulletZigZag>(0.0f, 200.0f, DOWN, 256.0f);
  auto* bolt = fire<BulletPurpleBolt>(0.0f, 0.0f, 0.0f, 384.0f);
  EXPECT_EQ(zag->pSkin, qov->resourceManager->find("bulletZigZag:0"));
  EXPECT_EQ(bolt->pSkin, qov->resourceManager->find("bulletPurpleBolt:0"));
  for (int i = 0; i < 10; i++) {
    tickServer(zag, 0.05);
    tickServer(bolt, 0.05);
  }
  EXPECT_NEAR(zag->position.x, 0.0f, 1e-3f);
  EXPECT_NEAR(zag->position.y, 200.0f - 128.0f, 1e-3f);
  EXPECT_NEAR(zag->rotation.z, DOWN, 1e-6f);
  EXPECT_NEAR(bolt->position.x, 192.0f, 1e-3f);
  EXPECT_EQ(zag->damage, 1);
  EXPECT_EQ(zag->damageKind, 0u);
  EXPECT_EQ(bolt->damage, 1);
  EXPECT_FALSE(zag->owner.get());
  // The client's copies were made with the same values under the same UIDs.
  auto* zagCopy = static_cast<BulletZigZag*>(client->role->findObject(zag->objectUID));
  auto* boltCopy = static_cast<BulletPurpleBolt*>(client->role->findObject(bolt->objectUID));
  ASSERT_NE(zagCopy, nullptr);
  ASSERT_NE(boltCopy, nullptr);
  EXPECT_FLOAT_EQ(zagCopy->speed, 256.0f);
  EXPECT_FLOAT_EQ(boltCopy->speed, 384.0f);
}

TEST_F(BulletZigZagTest, HitsTheFirstActiveShipOnceAndGoes) {
  DamageTarget* inactive = addShip(0.0f, 100.0f, 20.0f, *server);
  DamageTarget* ship = addShip(0.0f, 100.0f, 20.0f, *server);
  DamageTarget* later = addShip(0.0f, 100.0f, 20.0f, *server);
  inactive->bInactive = true;
  auto* zag = fire<BulletZigZag>(0.0f, 150.0f, DOWN, 100.0f);
  int before = server->gc->waveStats.shotsImpacted;
  for (int i = 0; i < 10 && !zag->bDead; i++) tickServer(zag, 0.1);
  EXPECT_TRUE(zag->bDead);
  EXPECT_TRUE(inactive->hits.empty());
  ASSERT_EQ(ship->hits.size(), 1u);
  EXPECT_EQ(ship->hits[0].amount, 1);
  EXPECT_EQ(ship->hits[0].kindMask, 0u);
  EXPECT_TRUE(later->hits.empty());
  // An enemy shot counts no impact.
  EXPECT_EQ(server->gc->waveStats.shotsImpacted, before);
}

TEST_F(BulletZigZagTest, AShipThatCrossedTheBoltBetweenTwoTicksIsHit) {
  DamageTarget* ship = addShip(-200.0f, 0.0f, 10.0f, *server);
  ship->setPosition(-200.0f, 0.0f, 0.0f);  // settled: no move since the last frame
  auto* bolt = fire<BulletPurpleBolt>(0.0f, 0.0f, DOWN, 1.0f);
  tickServer(bolt, 0.01);
  EXPECT_TRUE(ship->hits.empty());
  // The ship jumps from far left to far right across the bolt in one frame.
  ship->setPosition(200.0f, 0.0f, 0.0f);
  tickServer(bolt, 0.01);
  EXPECT_EQ(ship->hits.size(), 1u);
  EXPECT_TRUE(bolt->bDead);
}

TEST_F(BulletZigZagTest, LeavesOnceOffScreenWithoutHitting) {
  auto* zag = fire<BulletZigZag>(0.0f, -250.0f, DOWN, 1000.0f);
  tickServer(zag, 0.01);
  EXPECT_FALSE(zag->bDead);
  for (int i = 0; i < 20 && !zag->bDead; i++) tickServer(zag, 0.01);
  EXPECT_TRUE(zag->bDead);
  EXPECT_LT(zag->position.y, -300.0f);
}

}  // namespace
