// Default bullets on the serving side: flight, the point test against the enemy circle list,
// damage through takeDamage, removal and the shot statistics.
#include "weapons/BulletDefault.h"
#include "weapons/BulletDefault1.h"
#include "weapons/WeaponsFixture.h"

namespace {

class BulletDefaultTest : public WeaponsFixture {
protected:
  // A bullet made as every peer makes one (register, construct, announce) under playerShots.
  template <class B = BulletDefault>
  B* fire(float x, float y, float angle, QovBase* owner = nullptr) {
    B* b = new B;
    server->role->registerObject(b, 0);
    b->construct(owner, x, y, 0.0f, angle);
    b->rpc_netPostReplicate();
    b->rpc_netPostSpawn();
    server->gc->layerPlayerShots->rpc_addChild(b);
    return b;
  }
  static constexpr float UP = 1.5707964f;
};

TEST_F(BulletDefaultTest, AcceleratesAlongItsHeading) {
  BulletDefault* b = fire(10.0f, -100.0f, UP);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 1);
  for (int i = 0; i < 10; i++) b->tick(0.0, 0.1);
  // speed after n steps of 0.1 s: 128 + 38.4 n; distance: sum of the speeds x 0.1.
  EXPECT_NEAR(b->speed, 512.0f, 1e-3f);
  float travelled = 0.0f;
  for (int n = 1; n <= 10; n++) travelled += (128.0f + 38.4f * n) * 0.1f;
  EXPECT_NEAR(b->position.y, -100.0f + travelled, 1e-2f);
  EXPECT_NEAR(b->position.x, 10.0f, 1e-3f);
  EXPECT_FALSE(b->bDead);
}

TEST_F(BulletDefaultTest, HitsTheFirstLiveCircleInListOrder) {
  struct Case {
    const char* name;
    bool disableFirst;
    bool firstInactive;
    float hitRadiusReach;  // gap between the bullet and the first circle's edge
    int expectFirst;
    int expectSecond;
  };
  const Case cases[] = {
      {"both contain the point: first in list wins", false, false, 0.0f, 1, 0},
      {"disabled circle is skipped", true, false, 0.0f, 0, 1},
      {"inactive owner is skipped", false, true, 0.0f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    DamageTarget* first = addTarget(0.0f, 20.0f, 10.0f, *server);
    DamageTarget* second = addTarget(0.0f, 22.0f, 10.0f, *server);
    if (c.disableFirst) static_cast<CollisionCircle*>(first->circles.firstChild)->bEnabled = false;
    first->bInactive = c.firstInactive;
    BulletDefault* b = fire(0.0f, 0.0f, UP);
    b->tick(0.0, 0.1);  // moves 16.64 units: within 10 + 6 of both centres
    EXPECT_EQ(static_cast<int>(first->hits.size()), c.expectFirst);
    EXPECT_EQ(static_cast<int>(second->hits.size()), c.expectSecond);
    DamageTarget* hitOne = c.expectFirst ? first : second;
    ASSERT_EQ(hitOne->hits.size(), 1u);
    EXPECT_EQ(hitOne->hits[0].amount, 100);
    EXPECT_EQ(hitOne->hits[0].kindMask, 2u);
    EXPECT_EQ(hitOne->hits[0].source, b);
    EXPECT_TRUE(b->bDead);
  }
}

TEST_F(BulletDefaultTest, HitRadiusAndDamageByKind) {
  // The point test reaches circle radius + hitRadius (strictly): 6 for kind 0, 10 for kind 1.
  struct Case {
    bool heavy;
    float gap;  // distance from the circle's edge to the bullet after its first tick
    bool hit;
  };
  const Case cases[] = {{false, 5.9f, true}, {false, 6.1f, false}, {true, 9.9f, true}, {true, 10.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heavy=" << c.heavy << " gap=" << c.gap);
    TearDown();
    SetUp();
    // After one tick of 0.1 s the bullet is at y = (128 + 38.4) x 0.1 = 16.64.
    DamageTarget* t = addTarget(0.0f, 16.64f + 10.0f + c.gap, 10.0f, *server);
    BulletDefault* b = c.heavy ? fire<BulletDefault1>(0.0f, 0.0f, UP) : fire(0.0f, 0.0f, UP);
    b->tick(0.0, 0.1);
    ASSERT_EQ(t->hits.size(), c.hit ? 1u : 0u);
    if (c.hit) {
      EXPECT_EQ(t->hits[0].amount, c.heavy ? 200 : 100);
    }
    EXPECT_EQ(b->bDead != 0, c.hit);
  }
}

TEST_F(BulletDefaultTest, OwnedHitsCountImpactsEnemyShotsDoNot) {
  PlayerInfo* player = new PlayerInfo;
  server->role->registerObject(player, 0);
  server->root->playerInfoList->appendChild(player);
  addTarget(0.0f, 15.0f, 10.0f, *server);
  fire(0.0f, 0.0f, UP, player)->tick(0.0, 0.1);
  EXPECT_EQ(server->gc->waveStats.shotsImpacted, 1);
  fire(0.0f, 0.0f, UP)->tick(0.0, 0.1);
  EXPECT_EQ(server->gc->waveStats.shotsImpacted, 1);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 2);
}

}  // namespace
