// Pick-ups on the serving side: the bouncing motion's floor and edges, the sinking motion.
#include "weapons/CollectibleFood.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/WeaponsFixture.h"

namespace {

// Tests of the motion and the spawn counters with no player ship present. Pick-ups are built
// directly on the server and moved by calling tick themselves, so a single step of known length
// decides each result.
class CollectibleTest : public WeaponsFixture {
protected:
  // Velocity and acceleration are overwritten after spawn, so whatever motion spawn chose cannot
  // reach the checks. With zero acceleration, a tick changes the velocity only through a bounce.
  CollectibleFood* food(int type, float x, float y, Vec3 velocity) {
    CollectibleFood* f = new CollectibleFood;
    server->role->registerObject(f, 0);
    f->spawn(type, x, y, 0.0f);
    f->velocity = velocity;
    f->acceleration = Vec3(0.0f, 0.0f, 0.0f);
    f->netPostReplicate();
    server->gc->layerCollectibles->appendChild(f);
    return f;
  }
};

// One tick of 0.02 s must carry each pick-up from -249 onto the floor: the slowest, at -90, falls
// 1.8 units to -250.8. The three rows bracket the speed at which a bounce still counts: leaving at
// 45 ends the pick-up, leaving at exactly 50 keeps it.
TEST_F(CollectibleTest, FloorBounceHalvesSpeedAndEndsSlowBounces) {
  struct Case {
    float vy;
    float afterVy;
    bool dead;
  };
  // Falling at -150 leaves the floor at 75 and stays; at -90 it would leave at 45 and vanishes.
  const Case cases[] = {{-150.0f, 75.0f, false}, {-90.0f, 45.0f, true}, {-100.0f, 50.0f, false}};
  // The cases share one server, and earlier pick-ups stay in the layer. They do not disturb later
  // cases, since only the new one is ticked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    CollectibleFood* f = food(0, 0.0f, -249.0f, Vec3(0.0f, c.vy, 0.0f));
    f->tick(0.0, 0.02);
    EXPECT_FLOAT_EQ(f->velocity.y, c.afterVy);
    EXPECT_EQ(f->bDead != 0, c.dead);
  }
}

// At 100 units a second the outer two move 2 units, from 399 to 401 either way, which takes them
// over the edge. The sign of the velocity flips and its size stays, unlike at the floor, where
// half is lost. The third, at the centre, shows that the turn needs an edge.
TEST_F(CollectibleTest, SideEdgesTurnItBackInwards) {
  CollectibleFood* right = food(0, 399.0f, 0.0f, Vec3(100.0f, 0.0f, 0.0f));
  CollectibleFood* left = food(0, -399.0f, 0.0f, Vec3(-100.0f, 0.0f, 0.0f));
  CollectibleFood* inside = food(0, 0.0f, 0.0f, Vec3(100.0f, 0.0f, 0.0f));
  for (CollectibleFood* f : {right, left, inside}) f->tick(0.0, 0.02);
  EXPECT_FLOAT_EQ(right->velocity.x, -100.0f);
  EXPECT_FLOAT_EQ(left->velocity.x, 100.0f);
  EXPECT_FLOAT_EQ(inside->velocity.x, 100.0f);
}

TEST_F(CollectibleTest, FoodTypesAndSpawnCounters) {
  struct Case {
    int type, foodValue, points;
  };
  const Case cases[] = {{0, 1, 100}, {1, 10, 1000}, {5, 2, 1600}, {8, 5, 12800}};
  int spawned = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CollectibleFood* f = food(c.type, 0.0f, 0.0f, Vec3());
    EXPECT_EQ(f->foodValue, c.foodValue);
    EXPECT_EQ(f->points, c.points);
    spawned += c.foodValue;
  }
  // The counter adds up food values, not pick-ups: the four spawned here count 1 + 10 + 2 + 5 =
  // 18.
  EXPECT_EQ(server->gc->waveStats.foodSpawned, spawned);
}

TEST_F(CollectibleTest, PowerupSinksAndLeavesBelowTheScreen) {
  CollectiblePowerup* p = new CollectiblePowerup;
  server->role->registerObject(p, 0);
  p->spawn(0.0f, -290.0f, 0.0f);
  server->gc->layerCollectibles->appendChild(p);
  // The sinking speed that spawn sets is tested as a range, so it is not overwritten here. The
  // position check below follows from it: 50 units a second for 0.1 s is 5 units, from -290 to
  // -295.
  EXPECT_LE(p->velocity.y, -50.0f);
  EXPECT_GE(p->velocity.y, -100.0f);
  EXPECT_EQ(server->gc->waveStats.powerupsSpawned, 1);
  p->tick(0.0, 0.1);
  EXPECT_FLOAT_EQ(p->velocity.x, 0.0f);
  EXPECT_LT(p->position.y, -295.0f);
}

}  // namespace

// Pick-ups collected by the players' ships: points, food, weapon switches and firepower.
#include "weapons/CollectibleCoin.h"
#include "weapons/CollectibleGift.h"
#include "weapons/WeaponGatling.h"

#include <climits>
#include <functional>
#include <memory>

namespace {

// Tests of collection: a ship and a motionless pick-up are put on the same spot, and one tick of
// the pick-up does the collecting. Score, weapon and wave counters are then read from the server.
class CollectiblePickupTest : public WeaponsFixture {
protected:
  // A spawned pick-up of class C resting at `at` (no motion), in the collectibles layer.
  template <class C, class Spawn>
  C* place(Vec3 at, Spawn spawn) {
    // Order matters: spawn runs first because the velocity and position set afterwards must win.
    // The radius comes after netPostReplicate for the same reason, so the overlap with the ship
    // rests on 8 units. The spawn call is passed in because its parameters differ between classes.
    C* c = new C;
    server->role->registerObject(c, 0);
    spawn(c);
    c->velocity = Vec3();
    c->Renderable::setPosition(at.x, at.y, at.z);
    c->netPostReplicate();
    c->radius = 8.0f;
    server->gc->layerCollectibles->appendChild(c);
    return c;
  }
  CollectibleCoin* coin(int type, Vec3 at) {
    return place<CollectibleCoin>(at, [&](CollectibleCoin* c) { c->spawn(type, at.x, at.y, at.z); });
  }
  CollectibleGift* gift(int type, Vec3 at) {
    return place<CollectibleGift>(at, [&](CollectibleGift* c) { c->spawn(type, at.x, at.y, at.z); });
  }
  CollectiblePowerup* powerup(Vec3 at) {
    return place<CollectiblePowerup>(at, [&](CollectiblePowerup* c) { c->spawn(at.x, at.y, at.z); });
  }
  static constexpr float SHIP_Y = -200.0f;
  const Vec3 onShip{0.0f, SHIP_Y, 0.0f};
};

TEST_F(CollectiblePickupTest, CoinTypesGiveTheirPointsWhateverTheDifficulty) {
  struct Case {
    int type, points;
    uint32_t colour;
    float scale;
  };
  const Case cases[] = {{0, 100, 0xFFCE6504, 0.6f}, {1, 1000, 0xFFC0C0C0, 0.8f}, {2, 10000, 0xFFFAD156, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh fixture per row brings score and counters back to zero, so exact values can be
    // compared. Pointers from the previous row must not be used after this.
    TearDown();
    SetUp();
    server->gc->difficulty = 2;
    addPlayer(0, 0, onShip);
    CollectibleCoin* k = coin(c.type, onShip);
    EXPECT_EQ(uint32_t(k->color), c.colour);
    EXPECT_FLOAT_EQ(k->scale.x, c.scale);
    k->tick(0.0, 0.01);
    EXPECT_EQ(player()->score, c.points);
    EXPECT_TRUE(k->bDead);
    EXPECT_EQ(server->gc->waveStats.coinsCollected, 1);
  }
}

TEST_F(CollectiblePickupTest, OnlyAPrimaryCircleOfTheRecipientCollects) {
  addPlayer(0, 0, onShip);
  addPlayer(0, 0, Vec3(0.0f, SHIP_Y, 0.0f));  // a second ship on the same spot
  CollectiblePowerup* reserved = powerup(onShip);
  // Both ships touch the pick-up, so only the recipient can decide which of them gets it.
  reserved->setRecipient(player(1));
  reserved->tick(0.0, 0.01);
  ASSERT_TRUE(reserved->bDead);
  EXPECT_EQ(weapon(0)->firepower, 0);  // the first ship in the list was passed over
  EXPECT_EQ(weapon(1)->firepower, 1);

  // A circle that is not a collector circle takes nothing.
  for (int i = 0; i < 2; i++) ship(i)->firstCircle()->bPrimary = false;
  // This coin has no recipient, so either ship could take it; the cleared flag on both circles is
  // all that prevents it.
  CollectibleCoin* k = coin(1, onShip);
  k->tick(0.0, 0.01);
  EXPECT_FALSE(k->bDead);
  EXPECT_EQ(player(0)->score, 0);
}

TEST_F(CollectiblePickupTest, FoodTurnsIntoMissilesAtFifty) {
  addPlayer(0, 0, onShip);
  // 48 plus the 3 of food type 6 makes 51, which passes 50: one missile is added and the food
  // count restarts at 0. The wave counter still gets the full 3.
  player()->food = 48;
  player()->missiles = 2;
  CollectibleFood* f = place<CollectibleFood>(onShip, [&](CollectibleFood* c) { c->spawn(6, 0.0f, SHIP_Y, 0.0f); });
  f->tick(0.0, 0.01);
  EXPECT_TRUE(f->bDead);
  EXPECT_EQ(player()->missiles, 3);
  EXPECT_EQ(player()->food, 0);  // not 1: food above 50 is not carried over
  EXPECT_EQ(server->gc->waveStats.foodCollected, 3);
  EXPECT_GE(player()->score, 3200);
}

TEST_F(CollectiblePickupTest, GiftSwitchesTheWeaponThroughTheFactory) {
  struct Case {
    int carried, level, giftType;
    int expectLevel;
    int bonusPoints;  // points of the notices
  };
  // The base score in these rows is 1000 x (giftType + 1), so type 3 gives 4000 and type 6 gives
  // 7000. Reaching level 20 adds 100000 once; going from 25 to 26 adds nothing more.
  const Case cases[] = {
      {0, 7, 3, 7, 4000},          // another weapon keeps the level
      {3, 19, 3, 20, 4000 + 100000},  // the same weapon goes up; at 20 "Max power!"
      {6, 25, 6, 26, 7000},        // above 20 no further bonus
      {4, 2, 5, 2, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.giftType);
    TearDown();
    SetUp();
    addPlayer(c.carried, c.level, onShip);
    ship()->heat = 0.3f;
    gift(c.giftType, onShip)->tick(0.0, 0.01);
    ASSERT_NE(weapon(), nullptr);
    EXPECT_EQ(weapon()->weaponType, c.giftType);
    EXPECT_EQ(weapon()->firepower, c.expectLevel);
    // The factory itself supplies the expected class, so the test needs no table of its own from
    // type to class.
    std::unique_ptr<Weapon> made(Weapon::createByType(c.giftType));
    EXPECT_EQ(weapon()->getClass(), made->getClass());
    EXPECT_FLOAT_EQ(ship()->heat, 1.0f);
    EXPECT_EQ(player()->score, c.bonusPoints);
    EXPECT_EQ(server->gc->waveStats.powerupsCollected, 1);
  }
}

TEST_F(CollectiblePickupTest, PowerupRaisesTheLevelByOne) {
  struct Case {
    int level;
    int points;
  };
  // The points are 1000 + 100 x the new level: 0 to 1 gives 1100, 20 to 21 gives 3100. The step
  // from 19 to 20 gives 3000 and the 100000 bonus.
  const Case cases[] = {{0, 1100}, {19, 3000 + 100000}, {20, 3100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TearDown();
    SetUp();
    addPlayer(3, c.level, onShip);
    powerup(onShip)->tick(0.0, 0.01);
    EXPECT_EQ(weapon()->weaponType, 3);
    EXPECT_EQ(weapon()->firepower, c.level + 1);
    // The cast is unchecked, so the type carried in this test must remain the one whose class is
    // WeaponGatling.
    EXPECT_EQ(static_cast<WeaponGatling*>(weapon())->shotCounter, 0);  // a new weapon object
    EXPECT_EQ(player()->score, c.points);
  }
}

// A copy whose type lies outside the pick-up's table is dropped; the client's pick-up keeps its
// type, so what later runs on it (the announced post-replicate, a collection) stays in the table.
TEST_F(CollectiblePickupTest, AReceivedTypeOutsideTheTableKeepsTheClientsType) {
  addClient();
  server->activate();
  struct Case {
    const char* name;
    std::function<Collectible*()> make;
    // Returns a reference, so the same accessor reads the client's type and plants a bad one in
    // the server's object.
    std::function<int32_t&(Collectible*)> type;
    // The number of valid types, and so also the first value past the end of the table.
    int32_t count;
  };
  const Case cases[] = {
      {"coin",
       [this] {
         auto* c = new CollectibleCoin;
         server->role->registerObject(c, 0);
         c->spawn(1, 0.0f, 0.0f, 0.0f);
         return static_cast<Collectible*>(c);
       },
       [](Collectible* c) -> int32_t& { return static_cast<CollectibleCoin*>(c)->type; }, 3},
      {"food",
       [this] {
         auto* f = new CollectibleFood;
         server->role->registerObject(f, 0);
         f->spawn(4, 0.0f, 0.0f, 0.0f);
         return static_cast<Collectible*>(f);
       },
       [](Collectible* c) -> int32_t& { return static_cast<CollectibleFood*>(c)->type; }, 9},
      {"gift",
       [this] {
         auto* g = new CollectibleGift;
         server->role->registerObject(g, 0);
         g->spawn(2, 0.0f, 0.0f, 0.0f);
         return static_cast<Collectible*>(g);
       },
       [](Collectible* c) -> int32_t& { return static_cast<CollectibleGift*>(c)->type; }, Weapon::TYPE_COUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collectible* original = c.make();
    server->gc->layerCollectibles->rpc_addChild(original);
    deliver();
    auto* copy = static_cast<Collectible*>(client->role->findObject(original->objectUID));
    ASSERT_NE(copy, nullptr);
    const int32_t was = c.type(copy);
    // Tries the first value past the end, a negative one and the largest. The client's type is
    // compared with the same start value each time, so a bad value that slipped in would show at
    // once.
    for (int32_t bad : {c.count, -1, INT32_MAX}) {
      SCOPED_TRACE(bad);
      c.type(original) = bad;
      // The packet is written and read by hand, so only the object's own netReplicate is
      // exercised: it writes into out on the server and reads from in on the client.
      Packet out(Packet::MODE_SKIP1);
      original->netReplicate(out);
      std::unique_ptr<Packet> in(readerOf(contentOf(out)));
      client->activate();
      copy->netReplicate(*in);
      EXPECT_TRUE(in->hasError());
      EXPECT_EQ(c.type(copy), was);
      EXPECT_NO_THROW(copy->netPostReplicate());
      // The next round writes from the server's object again, so the server must be the active
      // peer before the loop repeats.
      server->activate();
    }
  }
}

}  // namespace
