// Asteroids and comets: sizes and materials, straight flight with frames, removal once they
// have left the screen, the break-up effects on the client and the comet's tail.
#include "enemies/Asteroid.h"

#include <set>

#include "effects/SparkFlash.h"
#include "enemies/Comet.h"
#include "enemies/WaveEnemyFixture.h"
#include "support/Pi.h"

namespace {

class AsteroidTest : public WaveEnemyFixture {
public:
  // The construct call runs inside the spawn callback, so the rock already has its size, material
  // and course when spawn returns it.
  Asteroid* spawnAsteroid(int32_t material, float x, float y, float speed, float heading, int32_t size) {
    return peers.spawn<Asteroid>([&](Asteroid* a) { a->construct(material, x, y, 0.0f, speed, heading, size); });
  }
  Comet* spawnComet(float x, float y, float speed, float heading, float scale) {
    return peers.spawn<Comet>([&](Comet* c) { c->construct(x, y, 0.0f, speed, heading, scale); });
  }
};

// The two size 2 cases share a radius but differ in health and points, which shows that the radius
// follows the size alone while the planet also moves the other two. The client's copy must arrive
// at the same values as the server's rock.
TEST_F(AsteroidTest, SizeAndPlanetSetHealthPointsRadiusAndCoins) {
  struct Case {
    int32_t size;
    int planet;
    int32_t health;
    int32_t points;
    float radius;
  };
  for (Case c : {Case{0, 0, 100, 100, 14.4f}, Case{1, 3, 300, 300, 24.0f}, Case{2, 1, 300, 400, 36.0f},
                 Case{2, 5, 600, 600, 36.0f}}) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " planet " << c.planet);
    // The planet has to be set before the spawn, because the rock's health and points depend on
    // it.
    peers.setGame(c.planet, 0);
    Asteroid* rock = spawnAsteroid(0, 0.0f, 0.0f, 100.0f, 0.0f, c.size);
    for (Asteroid* copy : {rock, peers.clientCopy(rock)}) {
      EXPECT_EQ(copy->health, c.health);
      EXPECT_EQ(copy->points, c.points);
      EXPECT_FLOAT_EQ(copy->firstCircle()->radius, c.radius);
      EXPECT_EQ(copy->lootCount[5], c.size);
      EXPECT_FLOAT_EQ(copy->lootChance[0], 1.0f / 60.0f);
    }
  }
}

// Heading PI points along negative x, so 60 steps of 1/60 s at speed 300 carry the rock from 0 to
// -300 while y stays at 100. Frames are gathered as skin pointers in a set, so repeats do not
// matter: each frame but the last must turn up within that second, and the last must not.
TEST_F(AsteroidTest, FliesStraightAndTurnsThroughAllButItsLastFrame) {
  Asteroid* rock = spawnAsteroid(1, 0.0f, 100.0f, 300.0f, PI, 1);
  Asteroid* copy = peers.clientCopy(rock);
  EXPECT_FLOAT_EQ(copy->animRate, 1.0f);
  auto* sheet = static_cast<Texture*>(qov->resourceManager->find("asteroidLava"));
  std::set<Skin*> shown;
  for (int i = 0; i < 60; i++) {
    peers.step(1.0 / 60.0);
    shown.insert(copy->pSkin);
  }
  EXPECT_NEAR(rock->position.x, -300.0f, 0.5f);
  EXPECT_NEAR(copy->position.x, -300.0f, 0.5f);
  EXPECT_NEAR(copy->position.y, 100.0f, 0.5f);
  EXPECT_EQ(shown, std::set<Skin*>(sheet->frames.begin(), sheet->frames.end() - 1));
}

// The cases bracket the limits of 400 across and 300 up or down, widened by the margin: with
// margin 40, y = -320 is still inside 340 and -341 is past it. A rock outside but heading inwards
// has not left, or one made off screen would vanish at once; one with no velocity at all counts as
// gone.
TEST_F(AsteroidTest, GoneOnlyOnceOffViewAndPastTheBoxMovingOut) {
  struct Case {
    float x, y, vx, vy, margin;
    bool bLeft;
  };
  for (Case c : {Case{500.0f, 0.0f, -100.0f, 0.0f, 0.0f, false}, Case{-401.0f, 0.0f, -100.0f, 0.0f, 0.0f, true},
                 Case{-401.0f, 0.0f, 100.0f, 0.0f, 0.0f, false}, Case{0.0f, 301.0f, 0.0f, 0.0f, 0.0f, true},
                 Case{0.0f, -320.0f, 0.0f, -5.0f, 40.0f, false}, Case{0.0f, -341.0f, 0.0f, -5.0f, 40.0f, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Asteroid::hasLeft(Vec3(c.x, c.y, 0.0f), Vec3(c.vx, c.vy, 0.0f), c.margin), c.bLeft);
  }
  // A rock made off screen on the right and moving left flies in and out again.
  Asteroid* rock = spawnAsteroid(0, 500.0f, 0.0f, 400.0f, PI, 0);
  // The UID is kept because the rock itself no longer exists once it has been removed.
  int32_t uid = rock->objectUID;
  // At speed 400 the rock is at x = 100 after one second and at -500 after two and a half, well
  // past the left edge.
  peers.run(1.0);
  EXPECT_FALSE(peers.gone(uid));
  peers.run(1.5);
  EXPECT_TRUE(peers.gone(uid));
  // Leaving the screen is not a kill, so no loot may be dropped.
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerCollectibles), 0);
}

TEST_F(AsteroidTest, BreaksUpInSmokeOrFireOnTheClientOnly) {
  for (int32_t material : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "material " << material);
    Asteroid* rock = spawnAsteroid(material, 0.0f, 0.0f, 100.0f, 0.0f, 2);
    TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
    peers.hit(rock, shot, 100000);
    EXPECT_TRUE(rock->bDead);
    // Effects are not cleared between the two rounds, so the count runs on: 1 after the first rock
    // and 2 after the second, one effect for each.
    EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), material + 1);
    EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
  }
  // Two size 2 rocks at 400 points each.
  EXPECT_EQ(peers.server.players[0]->score, 800);
}

TEST_F(AsteroidTest, CometHeadTailAndRemovalMargin) {
  Comet* comet = spawnComet(0.0f, 0.0f, 100.0f, 0.0f, 0.5f);
  Comet* copy = peers.clientCopy(comet);
  EXPECT_EQ(comet->tail, nullptr);  // no tail on the serving side
  ASSERT_NE(copy->tail, nullptr);
  for (Comet* c : {comet, copy}) {
    EXPECT_EQ(c->health, 300);
    EXPECT_EQ(c->points, 1000);
    EXPECT_FLOAT_EQ(c->firstCircle()->radius, 50.0f);
  }
  // The spin is random in size and direction, so only its magnitude is bounded; the turn over one
  // second is then compared with the value this copy drew.
  float spin = copy->spin;
  EXPECT_GE(std::abs(spin), 0.25f);
  EXPECT_LT(std::abs(spin), 0.5f);
  float turn = copy->rotation.z;
  peers.run(1.0);
  EXPECT_NEAR(copy->rotation.z - turn, spin, 0.02f);
  // The tail: 60 x 1.3 units along the heading, scaled 1.3 x (0.9 .. 1.1) by 1.3.
  EXPECT_NEAR(copy->tail->position.x - copy->position.x, 78.0f, 0.01f);
  EXPECT_NEAR(copy->tail->position.y, copy->position.y, 0.01f);
  EXPECT_NEAR(copy->tail->scale.y, 1.3f, 1e-5f);
  EXPECT_GE(copy->tail->scale.x, 1.3f * 0.9f - 1e-5f);
  EXPECT_LE(copy->tail->scale.x, 1.3f * 1.1f + 1e-5f);
}

TEST_F(AsteroidTest, CometBurstsInSparksOnTheClientOnly) {
  Comet* comet = spawnComet(0.0f, 0.0f, 100.0f, 0.0f, 1.0f);
  TestShot* shot = peers.shotOwnedBy(nullptr);
  peers.hit(comet, shot, 100000);
  EXPECT_TRUE(comet->bDead);
  EXPECT_EQ(peers.server.players[0]->score, 0);  // a shot without an owner scores nothing
  auto effects = childrenOf(peers.client.gc->layerEffects);
  // This has to stop the test on failure, because the next line reads the first element.
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_NE(dynamic_cast<SparkFlash*>(effects[0]), nullptr);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
}

}  // namespace
