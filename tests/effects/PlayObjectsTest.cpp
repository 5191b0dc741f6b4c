// The ring and the energy arc on a server and a client: the ring's player colour after
// replication, and the arc's start, its collision with an enemy and its spin resync, with both
// peers agreeing on every object ID.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/EnergyPullObject.h"
#include "effects/PlayPeers.h"
#include "effects/Present.h"
#include "effects/Ring.h"
#include "game/CollisionCircle.h"
#include "graphics/RingQuad.h"
#include "graphics/Texture.h"

namespace {

class PlayObjectsTest : public PlayPeers {
protected:
  PlayObjectsTest() : PlayPeers(4) {}

  // The start call runs on the server inside spawn, which also delivers the commands, so the
  // client's copy can be looked up as soon as this returns.
  EnergyPullObject* arc(int player, float radius, float spinRate, float baseAngle) {
    return spawn<EnergyPullObject>(
        [&](EnergyPullObject* a) { a->start(server.players[static_cast<size_t>(player)], radius, spinRate, baseAngle); });
  }
  // The object of that UID on each peer is of the same class.
  void expectSameObject(int32_t uid) {
    QovBase* s = server.role->findObject(uid);
    QovBase* c = client.role->findObject(uid);
    // A failed assert leaves only this helper, so the caller's loop still goes on to the next UID.
    ASSERT_NE(s, nullptr) << uid;
    ASSERT_NE(c, nullptr) << uid;
    EXPECT_EQ(std::string(s->getClass()->name), std::string(c->getClass()->name)) << uid;
  }
};

TEST_F(PlayObjectsTest, RingTakesItsOwnersPlayerColourOnTheClients) {
  Texture* frames = static_cast<Texture*>(qov->resourceManager->find("ring", true));
  for (int id = 0; id < 4; id++) {
    Ring* s = spawn<Ring>([&](Ring* r) { r->start(server.players[static_cast<size_t>(id)], 3.0); });
    Ring* c = clientCopy(s);
    ASSERT_NE(c, nullptr);
    // The fixture's ring sheet has four frames, and the player's ID is the index of the frame, so
    // equal texture coordinates show that the right one was taken.
    auto* wanted = static_cast<Quad*>(frames->frames[static_cast<size_t>(id)]);
    EXPECT_FLOAT_EQ(c->ringQuad()->u0, wanted->u0) << id;
    EXPECT_FLOAT_EQ(c->ringQuad()->u1, wanted->u1) << id;
    EXPECT_FLOAT_EQ(c->ringQuad()->v0, wanted->v0) << id;
    EXPECT_EQ(c->owner.get(), client.players[static_cast<size_t>(id)]);
    // No step has run since the spawn, so the full 3.0 s are still left.
    EXPECT_DOUBLE_EQ(c->timeLeft, 3.0);
    EXPECT_TRUE(s->bHidden) << "the serving side never draws the ring";
    EXPECT_FALSE(c->bHidden);
  }
}

TEST_F(PlayObjectsTest, ArcStartGivesEveryPeerTheSameCircleUnderTheSameId) {
  EnergyPullObject* s = arc(1, 100.0f, 0.0f, 0.5f);
  EnergyPullObject* c = clientCopy(s);
  ASSERT_NE(c, nullptr);
  for (EnergyPullObject* peer : {s, c}) {
    EXPECT_FLOAT_EQ(peer->radius, 100.0f);
    EXPECT_FLOAT_EQ(peer->baseAngle, 0.5f);
    ASSERT_NE(peer->firstCircle(), nullptr);
    EXPECT_FLOAT_EQ(peer->firstCircle()->radius, EnergyPullObject::CIRCLE_RADIUS);
  }
  // Looking up the server's circle ID on the client finds another object, or none, if the peers
  // create their objects in a different order.
  EXPECT_EQ(c->firstCircle(), client.role->findObject(s->firstCircle()->objectUID));
  EXPECT_TRUE(s->bHidden);
  EXPECT_FALSE(c->bHidden);
  // Objects the server makes afterwards still land under the same IDs on the client.
  Present* after = spawn<Present>([](Present* p) { p->construct(0, 0, 0, 0, 0, 1); });
  for (int32_t uid = s->objectUID; uid < server.role->nextObjectUID; uid++)
    if (server.role->findObject(uid)) expectSameObject(uid);
  // One extra object on either side would shift the ID of everything made later, so the counters
  // must match too.
  EXPECT_EQ(server.role->nextObjectUID, client.role->nextObjectUID);
  EXPECT_NE(clientCopy(after), nullptr);
}

TEST_F(PlayObjectsTest, ArcTouchingAnEnemyIsRemovedByTheServerAndTheClientHearsOfTheSameCircles) {
  EnergyPullObject* s = arc(0, 100.0f, 0.0f, 0.0f);
  EnergyPullObject* c = clientCopy(s);
  const int32_t uid = s->objectUID;
  // Nothing has to move for the hit: the arc has radius 100, angle 0 and no spin, and the present
  // stands at (100, 0) with no speed.
  spawn<Present>([](Present* p) { p->construct(100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); });
  // The lookup by UID comes first because s may already be deleted; when it finds nothing,
  // s->bDead is not read.
  for (int i = 0; i < 3 && server.role->findObject(uid) && !s->bDead; i++) step(0.02);
  QovBase* stillThere = server.role->findObject(uid);
  EXPECT_TRUE(!stillThere || stillThere->bDead) << "the first enemy it touches removes it";
  QovBase* clientArc = client.role->findObject(uid);
  // The client's copy may be gone by now, but if the UID still leads to an object, it must be the
  // same one as before.
  if (clientArc) {
    EXPECT_EQ(clientArc, c);
  }
}

TEST_F(PlayObjectsTest, ServerResendsTheSpinEveryHundredNetworkSteps) {
  EnergyPullObject* s = arc(0, 80.0f, 1.0f, 0.0f);
  EnergyPullObject* c = clientCopy(s);
  struct Case {
    int stepCount;
    bool resent;
  };
  for (const Case& k : {Case{99, false}, Case{100, true}, Case{250, false}, Case{300, true}}) {
    // Without a resend the wrong angle stays and only advances by the client's own tick, 1.0 *
    // 0.02, to 5.02.
    c->spinAngle = 5.0f;  // out of phase
    server.role->bStepped = true;
    server.role->stepCount = k.stepCount;
    step(0.02);
    server.role->bStepped = false;
    // The client ticks after the delivery within the same step, so a resent angle is already 0.02
    // ahead of the server's when the two are compared.
    if (k.resent)
      EXPECT_NEAR(c->spinAngle, s->spinAngle + 0.02f, 0.01f) << k.stepCount;
    else
      EXPECT_NEAR(c->spinAngle, 5.02f, 1e-4) << k.stepCount;
  }
}

}  // namespace
