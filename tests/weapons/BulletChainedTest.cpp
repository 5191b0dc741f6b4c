// A chained emitter's strike: the nearest circle in its cone, below the top edge, hit on its
// near edge; the held target changes only when the chosen circle does.
#include "weapons/BulletChained.h"

#include <cmath>

#include "weapons/BulletLightning.h"
#include "weapons/WeaponsFixture.h"

namespace {

class BulletChainedTest : public WeaponsFixture {
protected:
  // An emitter (damage 100) on the ship of a new player at `shipAt`, 20 ahead, aiming up.
  BulletChained* emitter(Vec3 shipAt = Vec3(0.0f, -200.0f, 0.0f)) {
    addPlayer(0, 0, shipAt);
    BulletChained* e = new BulletLightning;
    server->role->registerObject(e, 0);
    e->construct(player(), 0.0f, 20.0f, 0.0f, 1.5707964f, 0.19634955f, 100, 1.0f);
    weapon()->appendChild(e);
    return e;
  }
  // Counts target changes sent to the clients.
  int sentCalls() const { return server->role->outgoingPacket.getSize(); }
};

TEST_F(BulletChainedTest, StrikesTheNearestCircleInItsConeOnItsNearEdge) {
  BulletChained* e = emitter();
  DamageTarget* farther = addTarget(0.0f, 50.0f, 10.0f, *server);
  DamageTarget* nearer = addTarget(3.0f, -20.0f, 10.0f, *server);
  DamageTarget* outside = addTarget(150.0f, -100.0f, 10.0f, *server);
  e->strike();
  EXPECT_TRUE(farther->hits.empty());
  EXPECT_TRUE(outside->hits.empty());
  ASSERT_EQ(nearer->hits.size(), 1u);
  // Origin (0, -180); the circle's centre 160 away along a slightly tilted line.
  Vec3 v(3.0f, 160.0f, 0.0f);
  float reach = v.length() - 10.0f;
  EXPECT_NEAR(nearer->hits[0].x, 3.0f / v.length() * reach, 1e-3f);
  EXPECT_NEAR(nearer->hits[0].y, -180.0f + 160.0f / v.length() * reach, 1e-3f);
  EXPECT_EQ(nearer->hits[0].amount, 100);
  EXPECT_EQ(nearer->hits[0].kindMask, 4u);
  EXPECT_EQ(e->target.get(), nearer->firstCircle());
  EXPECT_TRUE(e->bFiring);
  EXPECT_FALSE(e->bDead);  // persistent
}

TEST_F(BulletChainedTest, CircleAboveTheTopEdgeIsNotStruckAndReleasesTheTarget) {
  BulletChained* e = emitter();
  DamageTarget* low = addTarget(0.0f, 0.0f, 10.0f, *server);
  e->strike();
  ASSERT_EQ(e->target.get(), low->firstCircle());
  low->bInactive = true;
  DamageTarget* high = addTarget(0.0f, 320.0f, 10.0f, *server);  // near edge at 310, above 300
  e->strike();
  EXPECT_TRUE(high->hits.empty());
  EXPECT_EQ(e->target.get(), nullptr);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 2);  // every strike counts, hit or not
}

TEST_F(BulletChainedTest, TargetCallGoesOnlyWhenTheChosenCircleChanges) {
  BulletChained* e = emitter();
  addTarget(0.0f, 0.0f, 10.0f, *server);
  server->role->outgoingPacket.clear();
  e->strike();
  int first = sentCalls();  // the hit and the new target
  server->role->outgoingPacket.clear();
  e->strike();
  int second = sentCalls();  // the hit only
  EXPECT_GT(first, second);
  EXPECT_GT(second, 0);
}

TEST_F(BulletChainedTest, OriginFollowsTheShipsTransform) {
  BulletChained* e = emitter(Vec3(100.0f, -200.0f, 0.0f));
  DamageTarget* t = addTarget(100.0f, 0.0f, 10.0f, *server);
  e->strike();
  ASSERT_EQ(t->hits.size(), 1u);
  EXPECT_NEAR(t->hits[0].x, 100.0f, 1e-3f);
  EXPECT_NEAR(t->hits[0].y, -10.0f, 1e-3f);
}

}  // namespace
