// Collision circles: point, circle, ray and beam tests, the swept sampling between placements,
// placement through the owner's transform, the debug tints and replication.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/CollisionCircle.h"
#include "game/GameObject.h"
#include "support/GameFixture.h"
#include "support/TestEngine.h"
#include "support/Pi.h"

namespace {

// A circle placed at `from` and then at `to` (so it swept from `from` to `to`).
struct Moved {
  CollisionCircle c;
  Moved(float radius, Vec3 from, Vec3 to) {
    c.radius = radius;
    c.centre = from;
    c.prevCentre = from;
    c.centre = to;
  }
};

TEST(CollisionCircleTest, ContainsPointIsStrict) {
  TestEngine engine;
  CollisionCircle c;
  c.centre = Vec3(10.0f, -5.0f, 0.0f);
  c.radius = 3.0f;
  struct Case {
    Vec3 p;
    float r;
    bool inside;
  } cases[] = {
      {{10.0f, -5.0f, 0.0f}, 0.0f, true},   // centre
      {{13.0f, -5.0f, 0.0f}, 0.0f, false},  // exactly on the rim
      {{12.9f, -5.0f, 0.0f}, 0.0f, true},
      {{15.0f, -5.0f, 0.0f}, 2.0f, false},  // exactly radius + r away
      {{14.9f, -5.0f, 0.0f}, 2.0f, true},
      {{10.0f, -1.0f, 0.0f}, 1.5f, true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.containsPoint(k.p, k.r), k.inside) << k.p.x << "," << k.p.y << " r " << k.r;
}

TEST(CollisionCircleTest, SweptPointTestSamplesOneDiameterApart) {
  TestEngine engine;
  // Radius 10, moved 45 units along +x: samples at 0, 15 and 30 units back from the centre.
  Moved m(10.0f, Vec3(0, 0, 0), Vec3(45, 0, 0));
  struct Case {
    float x;
    bool hit;
  } cases[] = {
      {45.0f, true},   // at the centre
      {30.0f, true},   // at the sample 15 back
      {15.0f, true},   // at the sample 30 back
      {5.5f, true},    // within 10 of the last sample
      {5.0f, false},   // exactly 10 from the last sample; the start itself is not sampled
      {0.0f, false},
      {56.0f, false},
  };
  for (const Case& k : cases) EXPECT_EQ(m.c.sweptContainsPoint(Vec3(k.x, 0, 0), 0.0f), k.hit) << k.x;
  // A point off the path counts against the nearest sample only.
  EXPECT_TRUE(m.c.sweptContainsPoint(Vec3(30.0f, 9.0f, 0.0f), 0.5f));
  EXPECT_FALSE(m.c.sweptContainsPoint(Vec3(22.5f, 9.0f, 0.0f), 0.0f));
}

TEST(CollisionCircleTest, ShortMovesUseThePlainTests) {
  TestEngine engine;
  // Moved less than its diameter: only the current position counts.
  Moved m(10.0f, Vec3(0, 0, 0), Vec3(15, 0, 0));
  EXPECT_FALSE(m.c.sweptContainsPoint(Vec3(-4.0f, 0, 0), 0.0f));
  EXPECT_TRUE(m.c.sweptContainsPoint(Vec3(6.0f, 0, 0), 0.0f));
  CollisionCircle other;
  other.radius = 2.0f;
  other.centre = Vec3(-5.0f, 0, 0);
  EXPECT_FALSE(m.c.sweptOverlaps(other));
  other.centre = Vec3(26.0f, 0, 0);
  EXPECT_TRUE(m.c.sweptOverlaps(other));
}

TEST(CollisionCircleTest, SweptOverlapCatchesACircleJumpedOver) {
  TestEngine engine;
  Moved m(5.0f, Vec3(0, 200, 0), Vec3(0, 0, 0));  // 200 units down in one frame
  CollisionCircle enemy;
  enemy.radius = 20.0f;
  enemy.centre = Vec3(15.0f, 100.0f, 0.0f);
  EXPECT_TRUE(m.c.sweptOverlaps(enemy));
  enemy.centre = Vec3(30.0f, 100.0f, 0.0f);
  EXPECT_FALSE(m.c.sweptOverlaps(enemy));
}

TEST(CollisionCircleTest, ZeroRadiusNeverMatchesSweptTests) {
  TestEngine engine;
  CollisionCircle other;
  other.radius = 50.0f;
  for (Vec3 from : {Vec3(0, 0, 0), Vec3(-100, 0, 0)}) {
    Moved m(0.0f, from, Vec3(0, 0, 0));
    EXPECT_FALSE(m.c.sweptContainsPoint(Vec3(0, 0, 0), 5.0f));
    EXPECT_FALSE(m.c.sweptOverlaps(other));
  }
}

TEST(CollisionCircleTest, HugeMovesOfTinyCirclesStayBoundedAndStillHit) {
  TestEngine engine;
  // A sampled walk would take 5e9 steps here; the test must still finish and see the target.
  Moved m(0.0001f, Vec3(-1e6f, 0, 0), Vec3(1e6f, 0, 0));
  CollisionCircle target;
  target.radius = 1.0f;
  target.centre = Vec3(123.0f, 0.5f, 0.0f);
  EXPECT_TRUE(m.c.sweptOverlaps(target));
  EXPECT_TRUE(m.c.sweptContainsPoint(Vec3(-5000.0f, 0.0f, 0.0f), 0.5f));
  target.centre = Vec3(123.0f, 3.0f, 0.0f);
  EXPECT_FALSE(m.c.sweptOverlaps(target));
  EXPECT_FALSE(m.c.sweptContainsPoint(Vec3(2e6f, 0.0f, 0.0f), 0.5f));
}

TEST(CollisionCircleTest, RayConeAndSweptCrossing) {
  TestEngine engine;
  CollisionCircle c;
  c.radius = 5.0f;
  const Vec3 origin(0, 0, 0);
  struct Case {
    Vec3 centre, prev;
    float angle, spread;
    bool swept, hit;
  } cases[] = {
      {{100, 4, 0}, {100, 4, 0}, 0.0f, 0.0f, false, true},       // touches the line
      {{100, 6, 0}, {100, 6, 0}, 0.0f, 0.0f, false, false},      // misses a zero-width ray
      {{100, 6, 0}, {100, 6, 0}, 0.0f, 0.1f, false, true},       // inside the 0.1 cone
      {{-100, 0, 0}, {-100, 0, 0}, 0.0f, 0.5f, false, false},    // behind the origin
      {{0, 100, 0}, {0, 100, 0}, PI / 2, 0.0f, false, true},     // ray straight up
      {{100, 20, 0}, {100, -20, 0}, 0.0f, 0.0f, false, false},   // crossed, not swept
      {{100, 20, 0}, {100, -20, 0}, 0.0f, 0.0f, true, true},     // crossed, swept
      {{100, 20, 0}, {100, 30, 0}, 0.0f, 0.0f, true, false},     // same side
      {{100, 20, 0}, {-100, -20, 0}, 0.0f, 0.0f, true, false},   // came from behind
  };
  for (const Case& k : cases) {
    c.centre = k.centre;
    c.prevCentre = k.prev;
    EXPECT_EQ(c.isOnRay(origin, k.angle, k.spread, k.swept), k.hit)
        << k.centre.x << "," << k.centre.y << " from " << k.prev.x << "," << k.prev.y;
  }
}

TEST(CollisionCircleTest, BeamFromInsideReportsDistanceZeroAndTheWayBack) {
  TestEngine engine;
  CollisionCircle c;
  c.radius = 10.0f;
  c.centre = Vec3(3.0f, 4.0f, 0.0f);
  float distance = -1.0f, angle = 0.0f;
  ASSERT_TRUE(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, 500.0f, 2.0f, &distance, &angle));
  EXPECT_EQ(distance, 0.0f);
  // From the centre back towards the origin.
  EXPECT_NEAR(std::cos(angle), -0.6f, 1e-5f);
  EXPECT_NEAR(std::sin(angle), -0.8f, 1e-5f);
}

TEST(CollisionCircleTest, BeamDistanceFollowsTheNearSurface) {
  TestEngine engine;
  CollisionCircle c;
  c.radius = 10.0f;
  struct Case {
    Vec3 centre;
    float length, halfWidth;
    bool hit;
    float distance;
  } cases[] = {
      {{100, 0, 0}, 500.0f, 1.0f, true, 90.0f},     // on the axis: the near surface
      {{100, 5, 0}, 500.0f, 1.0f, true, 92.5f},     // s = 0.5: 90 + 10 x 0.25
      {{100, 10.5f, 0}, 500.0f, 1.0f, true, 100.0f},  // grazing: back at the centre's depth
      {{100, 11.5f, 0}, 500.0f, 1.0f, false, 0.0f},  // beyond radius + halfWidth
      {{100, 0, 0}, 85.0f, 1.0f, false, 0.0f},      // beyond the beam's reach
      {{100, 5, 0}, 91.0f, 1.0f, false, 0.0f},      // within reach of the centre, surface further
      {{-20, 0, 0}, 500.0f, 1.0f, false, 0.0f},     // behind the origin
  };
  for (const Case& k : cases) {
    c.centre = k.centre;
    float distance = -1.0f;
    EXPECT_EQ(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, k.length, k.halfWidth, &distance, nullptr), k.hit)
        << k.centre.y << " length " << k.length;
    if (k.hit) {
      EXPECT_NEAR(distance, k.distance, 1e-4f) << k.centre.y;
    }
  }
  // Without outputs only the geometry decides.
  c.centre = Vec3(100, 5, 0);
  EXPECT_TRUE(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, 91.0f, 1.0f, nullptr, nullptr));
}

TEST(CollisionCircleTest, BeamSparkAngleTurnsAwayFromTheSideHit) {
  TestEngine engine;
  CollisionCircle c;
  c.radius = 10.0f;
  float above = 0.0f, below = 0.0f, axis = 0.0f;
  c.centre = Vec3(100, 0, 0);
  ASSERT_TRUE(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, 500.0f, 1.0f, nullptr, &axis));
  c.centre = Vec3(100, 10, 0);
  ASSERT_TRUE(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, 500.0f, 1.0f, nullptr, &above));
  c.centre = Vec3(100, -10, 0);
  ASSERT_TRUE(c.intersectsBeam(Vec3(0, 0, 0), 0.0f, 500.0f, 1.0f, nullptr, &below));
  EXPECT_NEAR(axis, PI, 1e-5f);
  EXPECT_NEAR(above, PI + PI / 2, 1e-5f);
  EXPECT_NEAR(below, PI - PI / 2, 1e-5f);
}

TEST(CollisionCircleTest, PlacementFollowsTheOwnersTransform) {
  TestEngine engine;
  GameObject owner;
  CollisionCircle c;
  owner.circles.appendChild(&c);
  c.local_attach(&owner, 10.0f, 0.0f, 0.0f, 4.0f);
  EXPECT_NEAR(c.centre.x, 10.0f, 1e-5f);
  const Vec3 pos(100.0f, 50.0f, 0.0f), rot(0.0f, 0.0f, PI / 2), scl(2.0f, 2.0f, 1.0f);
  owner.setTransform(nullptr, &pos, &rot, &scl);
  // The offset turns and scales with the owner; the previous placement is remembered.
  EXPECT_NEAR(c.centre.x, 100.0f, 1e-3f);
  EXPECT_NEAR(c.centre.y, 70.0f, 1e-3f);
  EXPECT_NEAR(c.prevCentre.x, 10.0f, 1e-5f);
  EXPECT_NEAR(c.prevCentre.y, 0.0f, 1e-5f);
  owner.circles.removeChild(&c);
}

TEST(CollisionCircleTest, DebugTintFollowsTheFlagsInOrder) {
  TestEngine engine;
  GameObject owner;
  CollisionCircle c;
  c.owner = &owner;
  struct Case {
    bool primary;
    float factor;
    bool enabled, inactive;
    uint32_t odd, even;
  } cases[] = {
      {false, 1.0f, true, false, 0xFF40FF00, 0xFF40FF00},
      {true, 1.0f, true, false, 0xFFFFFF00, 0xFFFFFF00},
      {true, 0.0f, true, false, 0xFFFFFF00, 0xFFFF0000},
      {false, 0.0f, false, false, 0xFF800000, 0xFF800000},
      {true, 0.0f, false, true, 0xFF000000, 0xFF000000},
      {false, 0.5f, true, true, 0xFF000000, 0xFF000000},
  };
  for (const Case& k : cases) {
    c.bPrimary = k.primary;
    c.damageFactor = k.factor;
    c.bEnabled = k.enabled;
    owner.bInactive = k.inactive;
    EXPECT_EQ(c.debugColor(3), k.odd);
    EXPECT_EQ(c.debugColor(4), k.even);
  }
}

class CollisionCircleReplicationTest : public GameFixture {};

TEST_F(CollisionCircleReplicationTest, ReaderHasNoSweepAndFlatZ) {
  shared([&](NetRole* role) {
    GameObject* owner = new GameObject();
    role->registerObject(owner, 0);
    role->root->rpc_addChild(owner);
    CollisionCircle* circle = new CollisionCircle();
    role->registerObject(circle, 0);
    circle->attach(owner, 8.0f, -4.0f, 0.0f, 6.0f);
    owner->circles.rpc_addChild(circle);
  });
  GameObject* owner = static_cast<GameObject*>(serverRoot->lastChild);
  CollisionCircle* circle = owner->firstCircle();
  ASSERT_NE(circle, nullptr);
  circle->damageFactor = 0.37f;  // travels as 4 raw bytes, exactly
  circle->bPrimary = true;
  circle->bEnabled = false;
  circle->centre = Vec3(64.0f, 32.0f, 9.0f);
  circle->prevCentre = Vec3(-500.0f, 0.0f, 0.0f);
  copyToClient(circle);
  auto* copy = static_cast<CollisionCircle*>(client->findObject(circle->objectUID));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner, client->findObject(owner->objectUID));
  EXPECT_EQ(copy->damageFactor, 0.37f);
  EXPECT_TRUE(copy->bPrimary);
  EXPECT_FALSE(copy->bEnabled);
  EXPECT_EQ(copy->radius, 6.0f);
  EXPECT_EQ(copy->offset, Vec3(8.0f, -4.0f, 0.0f));
  EXPECT_EQ(copy->centre, Vec3(64.0f, 32.0f, 0.0f));
  EXPECT_EQ(copy->prevCentre, copy->centre);
}

}  // namespace
