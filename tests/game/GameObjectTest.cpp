// The game object base: kill points by difficulty, the owner link, the collision walk over the
// controller's enemy circles, state-change replication and the transform's replication.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/GameObject.h"
#include "support/GameFixture.h"

namespace {

// Records the collisions reported to it.
class Probe : public GameObject {
public:
  // The probe's own circle comes first in the pair and the enemy's second. The pointers are not
  // owned, so read them while both objects still exist.
  void local_onCollision(CollisionCircle* mine, CollisionCircle* other) override { hits.emplace_back(mine, other); }
  // Stores the state as the hook sees it, which shows that the new value is already set when the
  // hook runs.
  void local_onStateChange() override { stateChanges.push_back(state); }
  std::vector<std::pair<CollisionCircle*, CollisionCircle*>> hits;
  std::vector<int> stateChanges;
};

class GameObjectTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    buildController();
  }
  // Destroys the server's copies, which are the ones kept in made, under the server's role and
  // while the engine is still up.
  void TearDown() override {
    withRole(server, [&] {
      for (QovBase* o : made) o->destroy();
    });
    GameFixture::TearDown();
  }
  // An object made on both peers at (x, y) with circles of the given radii at offsets
  // (dx, 0); the server's copy is returned.
  template <class T = GameObject>
  T* object(float x, float y, std::vector<std::pair<float, float>> circles) {
    T* made0 = nullptr;
    shared([&](NetRole* role) {
      T* o = new T();
      role->registerObject(o, 0);
      role->root->appendChild(o);
      o->setPosition(x, y, 0.0f);
      for (auto [dx, r] : circles) {
        CollisionCircle* c = new CollisionCircle();
        // The object already has its position here, and attaching sets the circle's centre from
        // it. Copying that centre to prevCentre gives the new circle no movement before its first
        // check.
        role->registerObject(c, 0);
        o->circles.appendChild(c);
        c->local_attach(o, dx, 0.0f, 0.0f, r);
        c->prevCentre = c->centre;
      }
      if (role == server) made0 = o;
    });
    made.push_back(made0);
    return made0;
  }
  // Enters the circles in the server controller's list, the one checkCollisions walks when check
  // runs it. The order of these calls is the order of the walk.
  void enemy(GameObject* o) { o->registerCollisionCircles(&serverGc->enemyCircles); }
  void check(GameObject* o) {
    withRole(server, [&] { o->checkCollisions(); });
  }
  std::vector<QovBase*> made;
};

// Each difficulty step triples the value: 100, 300, 900. Difficulty 3 is outside the range and
// must raise a fatal error that quotes the violated condition.
TEST_F(GameObjectTest, PointsScaleWithTheDifficulty) {
  GameObject* o = object(0, 0, {});
  o->points = 100;
  const int expected[] = {100, 300, 900};
  for (int d = 0; d <= 2; d++) {
    serverGc->difficulty = d;
    withRole(server, [&] { EXPECT_EQ(o->calcPoints(), expected[d]) << d; });
  }
  serverGc->difficulty = 3;
  withRole(server, [&] {
    try {
      o->calcPoints();
      FAIL() << "difficulty 3 accepted";
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("GC->difficulty<=2"), std::string::npos) << e.what();
    }
  });
}

TEST_F(GameObjectTest, AnEmptyOwnerLinkIsFatal) {
  GameObject* o = object(0, 0, {});
  GameObject* owner = object(0, 0, {});
  withRole(server, [&] {
    try {
      o->getOwner();
      FAIL() << "empty owner returned";
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("owner2!=NULL"), std::string::npos) << e.what();
    }
    o->setOwner(owner);
    EXPECT_EQ(o->getOwner(), owner);
  });
  // The link must arrive as a reference to the client's own copy of the owner, found by the same
  // UID, and not to the server's object. The field is read directly, since getOwner throws on an
  // empty link.
  deliver();
  auto* copy = static_cast<GameObject*>(client->findObject(o->objectUID));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->owner.get(), client->findObject(owner->objectUID));
}

TEST_F(GameObjectTest, EachOwnCircleReportsItsFirstEnemy) {
  // Two enemies overlapping the probe's first circle; one the second circle.
  GameObject* first = object(0, 0, {{0.0f, 10.0f}});
  GameObject* second = object(5, 0, {{0.0f, 10.0f}});
  GameObject* far = object(100, 0, {{0.0f, 10.0f}});
  enemy(first);
  enemy(second);
  enemy(far);
  // The circle at 0 has radius 5 and overlaps both near enemies, at distances 0 and 5 with radii
  // summing to 15, yet reports just the one registered first. The circle at 100 meets the far
  // enemy and the one at -300 meets nothing, which makes two hits.
  Probe* p = object<Probe>(0, 0, {{0.0f, 5.0f}, {100.0f, 5.0f}, {-300.0f, 5.0f}});
  check(p);
  ASSERT_EQ(p->hits.size(), 2u);
  EXPECT_EQ(p->hits[0].second, first->firstCircle());
  EXPECT_EQ(p->hits[1].second, far->firstCircle());
  EXPECT_EQ(p->hits[1].first->offset.x, 100.0f);
}

TEST_F(GameObjectTest, DisabledCirclesInactiveOwnersAndDeadCirclesAreSkipped) {
  GameObject* disabled = object(0, 0, {{0.0f, 10.0f}});
  GameObject* inactive = object(0, 0, {{0.0f, 10.0f}});
  GameObject* gone = object(0, 0, {{0.0f, 10.0f}});
  GameObject* target = object(0, 0, {{0.0f, 10.0f}});
  // All four enemies lie at the same spot, so distance cannot explain a skip. The valid target is
  // registered last, so the walk has to pass the disabled, inactive and destroyed ones without
  // stopping.
  for (GameObject* o : {disabled, inactive, gone, target}) enemy(o);
  disabled->firstCircle()->bEnabled = false;
  inactive->bInactive = true;
  withRole(server, [&] { gone->circles.destroyChildren(); });
  Probe* p = object<Probe>(0, 0, {{0.0f, 5.0f}});
  check(p);
  ASSERT_EQ(p->hits.size(), 1u);
  EXPECT_EQ(p->hits[0].second, target->firstCircle());
  // A disabled own circle tests nothing.
  p->hits.clear();
  p->firstCircle()->bEnabled = false;
  check(p);
  EXPECT_TRUE(p->hits.empty());
}

TEST_F(GameObjectTest, TimedStateSwitchRunsTheHookOnEveryPeer) {
  Probe* p = nullptr;
  shared([&](NetRole* role) {
    Probe* o = new Probe();
    role->registerObject(o, 0);
    role->root->rpc_addChild(o);
    if (role == server) p = o;
  });
  auto* copy = static_cast<Probe*>(client->findObject(p->objectUID));
  ASSERT_NE(copy, nullptr);
  // The switch is due after 0.5 seconds. The first tick of 0.3 leaves 0.2, so no hook may run yet;
  // the second passes the limit. Each peer must then have recorded exactly one change.
  withRole(server, [&] { p->gotoState(5, 0.5); });
  deliver();
  withRole(server, [&] { p->tick(0.0, 0.3); });
  EXPECT_TRUE(p->stateChanges.empty());
  withRole(server, [&] { p->tick(0.0, 0.3); });
  deliver();
  EXPECT_EQ(p->stateChanges, std::vector<int>{5});
  EXPECT_EQ(copy->state, 5);
  EXPECT_EQ(copy->stateChanges, std::vector<int>{5});
}

TEST_F(GameObjectTest, ReplicatedTransformIsFlat) {
  GameObject* o = nullptr;
  GameObject* owner = object(0, 0, {});
  shared([&](NetRole* role) {
    GameObject* g = new GameObject();
    role->registerObject(g, 0);
    role->root->rpc_addChild(g);
    if (role == server) o = g;
  });
  // The components that must not survive replication are given values that would show: z 33
  // arrives as 0, rotation about x and y as 0, and z scale 7 as 1. The numbers have exact float
  // forms, so they can be compared for equality.
  const Vec3 pos(12.5f, -40.0f, 33.0f), rot(0.5f, 0.25f, 1.5f), scl(2.0f, 0.5f, 7.0f);
  o->setTransform(nullptr, &pos, &rot, &scl);
  o->setHeading(0.75f);
  o->bInactive = true;
  withRole(server, [&] { o->setOwner(owner); });
  copyToClient(owner);
  copyToClient(o);
  auto* copy = static_cast<GameObject*>(client->findObject(o->objectUID));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->position, Vec3(12.5f, -40.0f, 0.0f));
  EXPECT_EQ(copy->rotation, Vec3(0.0f, 0.0f, 1.5f));
  EXPECT_EQ(copy->scale, Vec3(2.0f, 0.5f, 1.0f));
  EXPECT_EQ(copy->heading, 0.75f);
  // The direction is the unit vector of the heading, hence the small tolerance for the sine and
  // cosine.
  EXPECT_NEAR(copy->headingDir.x, std::cos(0.75f), 1e-6f);
  EXPECT_NEAR(copy->headingDir.y, std::sin(0.75f), 1e-6f);
  EXPECT_TRUE(copy->bInactive);
  EXPECT_EQ(copy->owner.get(), client->findObject(owner->objectUID));
}

}  // namespace
