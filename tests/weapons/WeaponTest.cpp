// The weapon base: the factory's table, the serving side's cadence, heat and trigger edges,
// and a server and a client that build the same projectiles from one fire call.
#include "weapons/Weapon.h"

#include <cmath>
#include <memory>

#include "weapons/BulletChained.h"
#include "weapons/WeaponChained.h"
#include "weapons/WeaponDefault.h"
#include "weapons/WeaponFork.h"
#include "weapons/WeaponGatling.h"
#include "weapons/WeaponLaser.h"
#include "weapons/WeaponLightning.h"
#include "weapons/WeaponNeutron.h"
#include "weapons/WeaponPlasma.h"
#include "weapons/WeaponsFixture.h"

namespace {

// Tests step the weapon by hand, with the engine time passed in, so a cadence can be checked to
// the frame. The ship itself is not ticked.
class WeaponTest : public WeaponsFixture {
protected:
  // One serving-side frame of the ship's weapon at engine time `time`.
  void frame(double time, double dt, bool fire) {
    player()->bFire = fire;
    weapon()->tick(time, dt);
  }
  int shotsFired() const { return server->gc->waveStats.shotsFired; }
};

TEST_F(WeaponTest, FactoryMakesEachTypesClassWithItsSettings) {
  struct Case {
    int type;
    RuntimeClass* cls;
    double interval;
    float heat;
  };
  const Case cases[] = {
      {0, &WeaponDefault::classRecord, 0.25, 0.125f},   {1, &WeaponNeutron::classRecord, 0.35, 0.15f},
      {2, &WeaponLaser::classRecord, 0.35, 0.175f},     {3, &WeaponGatling::classRecord, 0.095, 0.05f},
      {4, &WeaponLightning::classRecord, 0.2, 0.085f},  {5, &WeaponPlasma::classRecord, 0.2, 0.13f},
      {6, &WeaponFork::classRecord, 0.3, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::unique_ptr<Weapon> w(Weapon::createByType(c.type));
    EXPECT_EQ(w->getClass(), c.cls);
    EXPECT_EQ(w->weaponType, c.type);
    EXPECT_DOUBLE_EQ(w->autoFireInterval, c.interval);
    EXPECT_EQ(w->heatPerShot, c.heat);
    EXPECT_DOUBLE_EQ(w->minPressInterval, 0.1);
    EXPECT_EQ(w->firepower, -1);
  }
  EXPECT_TRUE(WeaponLightning::classRecord.isDerivedFrom(&WeaponChained::classRecord));
  EXPECT_TRUE(WeaponPlasma::classRecord.isDerivedFrom(&WeaponChained::classRecord));
}

TEST_F(WeaponTest, LevelRowsAndSweepCycle) {
  // The pairs sit on the edges of the mapping: below zero gives -1, 9 still has its own row, 10
  // and 19 share row 10, and 20 and 37 share row 20.
  const std::pair<int, int> rows[] = {{-5, -1}, {-1, -1}, {0, 0}, {9, 9}, {10, 10}, {19, 10}, {20, 20}, {37, 20}};
  for (auto [level, row] : rows) EXPECT_EQ(Weapon::levelRow(level), row) << level;
  const int sweep[] = {-1, 0, 1, 0, -1, 0, 1, 0};
  for (int counter = 0; counter < 8; counter++) EXPECT_EQ(Weapon::sweepIndex(counter), sweep[counter]) << counter;
}

TEST_F(WeaponTest, HeldTriggerFiresAtOnceForHalfHeatThenEveryInterval) {
  addPlayer(0, 0);
  const double dt = 1.0 / 20;
  frame(1.0, dt, true);
  EXPECT_EQ(shotsFired(), 1);
  // Heat counts down from 1. The first shot of a run costs half of the 0.125 per shot, which
  // leaves 0.9375.
  EXPECT_FLOAT_EQ(ship()->heat, 1.0f - 0.0625f);
  // 0.25 s in whole frames of 0.05 s: the next shots at the fifth and tenth frames.
  std::vector<int> shotFrames;
  for (int i = 1; i <= 10; i++) {
    int before = shotsFired();
    frame(1.0 + i * dt, dt, true);
    if (shotsFired() > before) shotFrames.push_back(i);
  }
  EXPECT_EQ(shotFrames, (std::vector<int>{5, 10}));
  // The two interval shots cost the full 0.125 each: 1 - 0.0625 - 0.25 = 0.6875.
  EXPECT_NEAR(ship()->heat, 1.0f - 0.0625f - 2 * 0.125f, 1e-5f);
}

TEST_F(WeaponTest, NewPressWaitsForTheMinimumIntervalSinceTheLastShot) {
  addPlayer(0, 0);
  frame(1.0, 0.05, true);
  // Without this frame the trigger would count as held and the next shot would wait the full 0.25
  // s.
  frame(1.05, 0.05, false);  // released
  ASSERT_EQ(shotsFired(), 1);
  frame(1.05, 0.01, true);   // 0.05 s after the shot: too early
  frame(1.09, 0.04, true);
  EXPECT_EQ(shotsFired(), 1);
  // The press made at 1.05 is not lost: still held, it fires once 0.1 s have passed since the
  // shot.
  frame(1.1, 0.01, true);    // 0.1 s after it
  EXPECT_EQ(shotsFired(), 2);
}

TEST_F(WeaponTest, OverheatedShipStopsFiringAndTheRunEnds) {
  addPlayer(5, 0);  // plasma: the press and release calls show the firing run's edges
  // The cast is unchecked, so it relies on the plasma weapon's first child being its
  // BulletChained.
  auto* emitter = static_cast<BulletChained*>(QovBase::fromLink(weapon()->firstChild));
  ASSERT_NE(emitter, nullptr);
  frame(1.0, 0.05, true);
  EXPECT_TRUE(emitter->bFiring);
  ship()->bOverheated = true;
  frame(1.05, 0.05, true);
  EXPECT_FALSE(emitter->bFiring);
  int shots = shotsFired();
  // Eighteen more frames, 1.1 to 1.95, span several of plasma's 0.2 s intervals without a shot.
  for (int i = 2; i < 20; i++) frame(1.0 + i * 0.05, 0.05, true);
  EXPECT_EQ(shotsFired(), shots);
  ship()->bOverheated = false;
  frame(2.0, 0.05, true);  // a new run: press edge and an immediate shot
  EXPECT_TRUE(emitter->bFiring);
  EXPECT_EQ(shotsFired(), shots + 1);
}

TEST_F(WeaponTest, ClientWeaponNeverFiresByItself) {
  // The client has to exist before addPlayer, which builds the player on the peers present at that
  // moment.
  addClient();
  addPlayer(0, 3);
  client->activate();
  Weapon* w = weapon(0, client.get());
  player(0, client.get())->bFire = true;
  // 0.45 s with the trigger down is longer than the 0.25 s interval, so a weapon on the serving
  // side would have fired more than once.
  for (int i = 0; i < 10; i++) w->tick(1.0 + i * 0.05, 0.05);
  server->activate();
  EXPECT_EQ(client->gc->waveStats.shotsFired, 0);
  EXPECT_EQ(client->gc->layerPlayerShots->firstChild, nullptr);
}

TEST_F(WeaponTest, ServerAndClientBuildTheSameProjectilesFromOneFireCall) {
  struct Case {
    int type, level;
  };
  const Case cases[] = {{0, 20}, {1, 8}, {3, 20}, {6, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case needs fresh peers with equal UID counters and empty shot layers. The test starts
    // out set up, so TearDown comes first, and gtest's own TearDown undoes the last SetUp.
    TearDown();
    SetUp();
    addClient();
    addPlayer(c.type, c.level, Vec3(30.0f, -150.0f, 0.0f));
    ASSERT_EQ(server->role->nextObjectUID, client->role->nextObjectUID);
    // Drops whatever the setup queued, so deliver() carries the commands of this one fire call.
    server->role->outgoingPacket.clear();
    weapon()->fire();
    deliver();
    std::vector<QovBase*> onServer = childrenOf(server->gc->layerPlayerShots);
    std::vector<QovBase*> onClient = childrenOf(client->gc->layerPlayerShots);
    ASSERT_EQ(onServer.size(), onClient.size());
    EXPECT_GE(onServer.size(), 5u);
    for (size_t i = 0; i < onServer.size(); i++) {
      auto* a = static_cast<GameObject*>(onServer[i]);
      auto* b = static_cast<GameObject*>(onClient[i]);
      EXPECT_EQ(a->objectUID, b->objectUID) << i;
      EXPECT_EQ(a->getClass(), b->getClass()) << i;
      // The client receives the fire position as 16-bit floats.
      EXPECT_NEAR(a->position.x, b->position.x, 0.1f) << i;
      EXPECT_NEAR(a->position.y, b->position.y, 0.1f) << i;
      EXPECT_FLOAT_EQ(a->heading, b->heading) << i;
      // Both peers live in one process, so this checks that the owner was resolved to the client's
      // own player and not the server's object.
      EXPECT_EQ(b->owner.get(), player(0, client.get())) << i;
    }
    EXPECT_EQ(server->gc->waveStats.shotsFired, client->gc->waveStats.shotsFired);
  }
}

}  // namespace
