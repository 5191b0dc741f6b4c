// Didozids and their eggs on a server and a client, with stand-in sprites.
#include "enemies/Didozid.h"

#include "effects/EffectDetail.h"
#include "enemies/Egg.h"
#include "enemies/EggBreak.h"
#include "enemies/EnemyPeers.h"
#include "enemies/MotionController.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "net/NetRandom.h"
#include "platform/win32/CRandom.h"

// A player ship stand-in: one circle in the players' circle list, noting the damage it takes.
class TargetShip : public GameObject {
  QOV_DECLARE_CLASS(TargetShip)
public:
  // Reports the full amount as taken and holds no health, so the ship survives every hit and
  // damageTaken is a plain running total.
  int32_t takeDamage(QovBase*, int32_t amount, uint32_t, float, float, float, CollisionCircle*) override {
    damageTaken += amount;
    return amount;
  }
  int32_t damageTaken = 0;
};
// The client has to build its own TargetShip from what the server sends, so the class needs to be
// registered like the game's own.
QOV_IMPLEMENT_HASHED_CLASS(TargetShip, GameObject);

namespace {

constexpr float DIDOZID_TEST_PI = 3.14159265f;

// Joins a server and a client and gives the tests control of the three things that vary: the
// shared random seed, the effect detail and the ships an egg can meet. Work on the server runs
// inside onServer and reaches the client only with deliver or a step, so a test that looks at a
// client copy must do one of these first.
class DidozidTest : public ::testing::Test {
public:
  DidozidTest() : peers(1, true) {
    // The client hears nothing in tests (no sound resources); effects still appear.
    peers.client.role->bExtraLocalClient = true;
    // Detail 1 is enough for a death to show its feather. The pin is global, so the destructor
    // lifts it again.
    EffectDetail::pinForTests(1);
  }
  ~DidozidTest() override { EffectDetail::pinForTests(-1); }
  Didozid* spawnDidozid() {
    return peers.spawn<Didozid>([](Didozid* d) { d->construct(); });
  }
  // Seeds both peers' shared generators alike.
  void seedBoth(uint32_t seed) {
    // Spawning draws from these generators, so a test that cares about the skin seeds them right
    // before the spawn.
    peers.server.role->netRandom.seed(seed);
    peers.client.role->netRandom.seed(seed);
  }
  // A seed whose first draw of getI(200) is `wanted` (0: the rare skin) or any other value.
  static uint32_t seedFor(bool bRare) {
    // Tries seeds from 1 upwards with no upper limit. One draw in 200 or so is rare, so the search
    // for a rare seed ends after a few hundred tries at most as a rule, and a common one is found
    // almost at once.
    for (uint32_t s = 1;; s++) {
      NetRandom r;
      r.seed(s);
      if ((r.next() % 200 == 0) == bRare) return s;
    }
  }
  // Builds the egg by hand in the order a spawn needs: registered first so that it has a UID, then
  // constructed, then replicated and announced, and added to the layer last. The returned pointer
  // is the server's egg.
  Egg* dropEgg(float x, float y, float heading, float speed) {
    Egg* egg = nullptr;
    peers.onServer([&] {
      egg = new Egg();
      peers.server.role->registerObject(egg, 0);
      egg->construct(x, y, 0.0f, heading, speed, false, true);
      egg->rpc_netPostReplicate();
      egg->rpc_netPostSpawn();
      peers.server.gc->layerEnemyShots->rpc_addChild(egg);
    });
    peers.deliver();
    return egg;
  }
  // Puts a ship with one circle of radius 20 on both peers. The server creates the objects, then
  // the position and the circle list are set up by hand on each peer.
  TargetShip* shipAt(float x, float y, bool bInactive) {
    TargetShip* ship = nullptr;
    int32_t circleUID = 0;
    peers.onServer([&] {
      ship = new TargetShip();
      peers.server.role->registerObject(ship, 0);
      peers.server.gc->layerShips->rpc_addChild(ship);
      auto* circle = new CollisionCircle();
      peers.server.role->registerObject(circle, 0);
      circle->attach(ship, 0, 0, 0, 20.0f);
      ship->setInactive(bInactive);
      // Both peers know the circle by the same UID, which is how the loop below finds each peer's
      // own copy.
      circleUID = circle->objectUID;
    });
    // The client's copies exist only after this, so the lookups have to follow it.
    peers.deliver();
    for (EnemyPeer* peer : {&peers.server, &peers.client}) {
      auto* copy = static_cast<TargetShip*>(peer->role->findObject(ship->objectUID));
      copy->circles.appendChild(peer->role->findObject(circleUID));
      copy->setPosition(x, y, 0);
      // The position is set and the visual updated before the circles are registered, so that they
      // enter the list at the ship's place.
      copy->updateVisual();
      copy->registerCollisionCircles(&peer->gc->playerCircles);
    }
    return ship;
  }

  EnemyPeers peers;
};

TEST_F(DidozidTest, ThePlanetSetsHealthPointsAndSkin) {
  seedBoth(seedFor(false));
  for (int planet = 0; planet < Didozid::PLANET_SKIN_ROWS; planet++) {
    SCOPED_TRACE(testing::Message() << "planet " << planet);
    peers.setGame(planet, 0);
    // Seeded again for every planet, because each spawn uses up draws and a rare skin would hide
    // the one the planet sets.
    seedBoth(seedFor(false));
    Didozid* d = spawnDidozid();
    // Planets 0 and 1 both count as no step. Planet 3 is two steps up: 100 + 200 = 300 health and
    // 1000 + 200 = 1200 points.
    int32_t steps = std::max(planet - 1, 0);
    EXPECT_EQ(d->health, 100 + 100 * steps);
    EXPECT_EQ(peers.clientCopy(d)->health, 100 + 100 * steps);
    EXPECT_EQ(d->points, 1000 + 100 * steps);
    EXPECT_EQ(d->skin, Didozid::PLANET_SKINS[planet]);
    EXPECT_EQ(peers.clientCopy(d)->skin, d->skin);
    EXPECT_EQ(d->pSkin, qov->resourceManager->find(stringFormat("didozidBody:%d", d->skin)));
    EXPECT_EQ(d->shotIntervalMin, 3.0);
    EXPECT_EQ(d->shotIntervalMax, 30.0);
  }
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(DidozidTest, OnPlanetThreeADidozidHasThreeHundredHealth) {
  peers.setGame(3, 0);
  seedBoth(seedFor(false));
  Didozid* d = spawnDidozid();
  EXPECT_EQ(d->health, 300);
  EXPECT_EQ(d->points, 1200);
  EXPECT_EQ(d->skin, 6);
}

TEST_F(DidozidTest, TheRareSkinStaysAndCarriesThreeCoins) {
  peers.setGame(5, 0);
  seedBoth(seedFor(true));
  Didozid* d = spawnDidozid();
  EXPECT_EQ(d->skin, Didozid::RARE_SKIN);
  EXPECT_FLOAT_EQ(d->lootChance[4], 1.0f);
  EXPECT_EQ(d->lootCount[4], 3);
  // The rare skin is final: setting another one later is ignored on both peers, so the skin always
  // matches the coins it carries.
  peers.onServer([&] { d->setSkin(3); });
  peers.deliver();
  EXPECT_EQ(d->skin, Didozid::RARE_SKIN);
  EXPECT_EQ(peers.clientCopy(d)->skin, Didozid::RARE_SKIN);
}

TEST_F(DidozidTest, LootChancesGrowWithTheCampaign) {
  struct Case {
    int totalWave;
    float powerup, gift;
  } cases[] = {{0, 1.0f / 45.0f, 1.0f / 50.0f}, {60, 1.0f / 37.5f, 1.0f / 40.0f}, {240, 1.0f / 30.0f, 1.0f / 30.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "waves " << c.totalWave);
    peers.setGame(1, 0, c.totalWave);
    seedBoth(seedFor(false));
    Didozid* d = spawnDidozid();
    EXPECT_FLOAT_EQ(d->lootChance[0], c.powerup);
    EXPECT_FLOAT_EQ(d->lootChance[1], c.gift);
    // The wave count has no effect on these three slots.
    EXPECT_FLOAT_EQ(d->lootChance[2], 0.014285714f);
    EXPECT_FLOAT_EQ(d->lootChance[9], 0.05f);
    EXPECT_FLOAT_EQ(d->lootChance[10], 0.8f);
    EXPECT_FLOAT_EQ(peers.clientCopy(d)->lootChance[0], c.powerup);
  }
}

TEST_F(DidozidTest, AReceivedSkinOutsideTheTableIsRefused) {
  Didozid* d = spawnDidozid();
  int32_t before = peers.clientCopy(d)->skin;
  peers.onServer([&] {
    d->skin = 30;
    d->rpc_netPostSpawn();
  });
  // Write the out-of-range skin as the server's copy of the object would.
  Packet out(Packet::MODE_SKIP1);
  // The same netReplicate writes here and reads below, depending on the packet it is given.
  peers.onServer([&] { d->netReplicate(out); });
  std::unique_ptr<Packet> in(readerOf(contentOf(out)));
  peers.as(peers.client.role, [&] { peers.clientCopy(d)->netReplicate(*in); });
  // A bad value from the network marks the packet as faulty and does not stop the program, unlike
  // a bad value set locally.
  EXPECT_TRUE(in->hasError());
  // The client keeps the skin it had.
  EXPECT_EQ(peers.clientCopy(d)->skin, before);
  // Drops what the server queued while the skin was 30, so none of it goes out to the client.
  peers.server.role->outgoingPacket.clear();
}

TEST_F(DidozidTest, LocalSkinsOutsideTheTableAreFatal) {
  Didozid* d = spawnDidozid();
  d->skin = 25;
  EXPECT_THROW(d->updateSkinEnum(), FatalError);
}

TEST(DidozidWingTest, WingsRunUpAndBackDownOncePerBeat) {
  struct Case {
    float phase;
    int32_t frame;
  } cases[] = {{0.0f, 0}, {0.124f, 0}, {0.125f, 1}, {0.25f, 2}, {0.375f, 3}, {0.49f, 3},
               {0.5f, 4}, {0.51f, 3}, {0.75f, 2}, {0.99f, 0}};
  // With 5 frames the wing climbs by phase * 8 up to half a beat and comes down by (1 - phase) *
  // 8, rounded down. 0.49 gives 3.92 and frame 3, 0.51 gives the same on the way down, and the top
  // frame 4 shows at 0.5 itself.
  for (const Case& c : cases) EXPECT_EQ(Didozid::wingFrame(c.phase, 5), c.frame) << "phase " << c.phase;
}

TEST_F(DidozidTest, TheBodyBobsSquashesAndBanksWithTheBeat) {
  Didozid* d = spawnDidozid();
  for (Didozid* copy : {d, peers.clientCopy(d)}) {
    // Both copies start at phase 0 with one beat per second, so that a step of 0.25 s is a quarter
    // of a beat on either peer.
    copy->flapPhase = 0.0f;
    copy->flapRate = 1.0f;
  }
  // Speed 0 keeps the base at y = 50, which leaves the bob as the only vertical movement.
  peers.onServer([&] { d->motionController->setState({100, 50, 0}, DIDOZID_TEST_PI, 0.0f); });
  peers.step(0.25);  // phase 0.25: k = cos(pi/2) = 0
  EXPECT_NEAR(d->position.y, 50.0f, 1e-3f);
  EXPECT_NEAR(d->scale.x, 1.0f, 1e-5f);
  // Without banking the body turns with its heading, less a quarter turn because the sprite points
  // up.
  EXPECT_NEAR(d->rotation.z, DIDOZID_TEST_PI - DIDOZID_TEST_PI / 2.0f, 1e-5f);
  peers.step(0.25);  // phase 0.5: k = -1, body 4 units up, squashed
  // The bob is 4 * k below the base, so k = -1 lifts it to 54. The width is 1 + k / 32 = 0.96875
  // and the height its inverse, about 1.032.
  EXPECT_NEAR(d->position.y, 54.0f, 1e-3f);
  EXPECT_NEAR(d->scale.x, 1.0f - 0.03125f, 1e-5f);
  EXPECT_NEAR(d->scale.y, 1.0f / (1.0f - 0.03125f), 1e-5f);
  Didozid* c = peers.clientCopy(d);
  EXPECT_EQ(c->wings.pSkin, qov->resourceManager->find("didozidWings:4"));
  EXPECT_EQ(d->wings.pSkin, nullptr);  // the server draws nothing
  peers.onServer([&] { d->setBanking(true); });
  peers.step(0.25);
  // When banking, the tilt depends on the sideways part of the heading: straight left has cosine
  // -1, which gives 0.5 radians.
  EXPECT_NEAR(d->rotation.z, -0.5f * std::cos(DIDOZID_TEST_PI), 1e-5f);
  EXPECT_NEAR(c->rotation.z, -0.5f * std::cos(DIDOZID_TEST_PI), 1e-3f);
}

TEST_F(DidozidTest, AHitJoltsTheBodyAndADeathLeavesSmokeAndAFeatherOnTheClient) {
  Didozid* d = spawnDidozid();
  // Without loot the death leaves nothing behind but its effects, which are counted exactly below.
  std::fill(std::begin(d->lootChance), std::end(d->lootChance), 0.0f);
  peers.hit(d, nullptr, 10);
  EXPECT_FLOAT_EQ(d->bounce.value, 8.0f);
  EXPECT_FLOAT_EQ(peers.clientCopy(d)->bounce.value, 8.0f);
  peers.hit(d, nullptr, 1000);
  EXPECT_TRUE(d->bDead);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
  // One smoke and one feather.
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), 2);
}

TEST_F(DidozidTest, WithLowDetailADeathShowsNoFeather) {
  // Replaces the pin made by the fixture, whose destructor clears this one as well.
  EffectDetail::pinForTests(0);
  Didozid* d = spawnDidozid();
  std::fill(std::begin(d->lootChance), std::end(d->lootChance), 0.0f);
  peers.hit(d, nullptr, 1000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), 1);
}

TEST_F(DidozidTest, AnAttackDropsTheSameEggOnEveryPeer) {
  peers.setGame(1, 0, 120);
  Didozid* d = spawnDidozid();
  peers.onServer([&] { d->attack(10, 200, 0, 0); });
  peers.deliver();
  ASSERT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 1);
  auto* egg = static_cast<Egg*>(QovBase::fromLink(peers.server.gc->layerEnemyShots->firstChild));
  auto* copy = peers.clientCopy(egg);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, peers.client.gc->layerEnemyShots);
  // The egg leaves 10 units below the attack point.
  EXPECT_FLOAT_EQ(egg->position.y, 190.0f);
  // In floats the cosine of -pi / 2 is a tiny number and not 0, so x is compared with that product
  // and not with zero.
  EXPECT_FLOAT_EQ(egg->velocity.x, std::cos(-DIDOZID_TEST_PI / 2.0f) * -egg->velocity.y);
  float speed = -egg->velocity.y;
  EXPECT_GE(speed, 50.0f);
  EXPECT_LT(speed, 300.0f);
  EXPECT_FLOAT_EQ(-copy->velocity.y, speed);
  EXPECT_EQ(egg->pSkin, qov->resourceManager->find("egg:0"));
}

TEST_F(DidozidTest, AnEggBreaksOnTheGroundWithASplatOnTheClientOnly) {
  // Falling at 100 per second from y = 300, the egg covers 550 units in 5.5 s and 567 in 5.67 s,
  // so it has to break between y = -250 and -267.
  Egg* egg = dropEgg(0, 300, -DIDOZID_TEST_PI / 2.0f, 100);
  EXPECT_EQ(egg->pSkin, qov->resourceManager->find("egg:3"));
  int32_t uid = egg->objectUID;
  double t = 0.0;
  // The serving side removes the egg in the frame it breaks.
  while (peers.server.role->findObject(uid) && t < 10.0) {
    // Steps of 0.01 s time the break finely; the 0.011 in the checks is one step and a little for
    // rounding.
    peers.step(0.01);
    t += 0.01;
  }
  EXPECT_GE(t, 5.5 - 0.011);
  EXPECT_LE(t, 5.67 + 0.011);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerLowEffects), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerLowEffects), 1);
}

TEST_F(DidozidTest, AnEggHitsOnlyActiveShips) {
  // This ship lies on the egg's way to the active one, so the egg has to pass through it first.
  TargetShip* inactive = shipAt(0, 100, true);
  TargetShip* active = shipAt(0, -100, false);
  Egg* egg = dropEgg(0, 200, -DIDOZID_TEST_PI / 2.0f, 200);
  int32_t uid = egg->objectUID;
  // 200 steps of 0.02 s allow 4 seconds, though the 300 units between the start and the active
  // ship take 1.5.
  for (int i = 0; i < 200 && peers.server.role->findObject(uid); i++) peers.step(0.02);
  EXPECT_EQ(peers.client.role->findObject(uid), nullptr);
  EXPECT_EQ(inactive->damageTaken, 0);
  EXPECT_EQ(active->damageTaken, 1);
  EXPECT_EQ(peers.clientCopy(active)->damageTaken, 1);
  // A hit on a ship uses up the egg without a splat; that belongs to the ground.
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerLowEffects), 0);
}

TEST(EggBreakTest, TheSplatShowsEachFrameForItsShareAndTheLastOnlyAtTheEnd) {
  struct Case {
    float progress;
    int frame;
  } cases[] = {{0.0f, 0}, {0.33f, 0}, {0.34f, 1}, {0.66f, 1}, {0.67f, 2}, {0.99f, 2}, {1.0f, 3}, {1.5f, 3}, {-1.0f, 0}};
  // The first three frames share the progress evenly, as progress * 3 rounded down: 0.34 gives
  // 1.02 and frame 1, 0.99 gives 2.97 and frame 2. Frame 3 waits for 1.0, and values outside 0 to
  // 1 are clamped.
  for (const Case& c : cases) EXPECT_EQ(EggBreak::frameAt(c.progress, 4), c.frame) << "progress " << c.progress;
}

TEST(EggTest, FlagsChooseTheSprite) {
  // The first flag picks the even sprite of a pair and the second moves on to the next pair, so
  // false and true give 1 + 2 = 3.
  EXPECT_EQ(Egg::frameFor(true, false), 0);
  EXPECT_EQ(Egg::frameFor(false, false), 1);
  EXPECT_EQ(Egg::frameFor(true, true), 2);
  EXPECT_EQ(Egg::frameFor(false, true), 3);
}

}  // namespace
