// The present: set up alike on server and client, drifting and spinning, removed by the serving
// side only once it has left the screen, and shot for points, coins and a burst of smoke.
#include "effects/Present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/PlayPeers.h"
#include "effects/Smoke.h"
#include "engine/BasicLinkIterator.h"
#include "frontend/GuiHelpers.h"
#include "game/CollisionCircle.h"
#include "support/Pi.h"

namespace {

class PresentTest : public PlayPeers {
protected:
  PresentTest() { Enemy::spawnCollectible = &recordCollectible; }
  // The hook is a static of Enemy, so the default has to be put back, or loot in later tests would
  // still go to the recorder.
  ~PresentTest() override { Enemy::spawnCollectible = &Enemy::spawnCollectibleDefault; }

  Present* present(float x, float y, float speed, float heading, float scale = 1.0f) {
    return spawn<Present>([&](Present* p) { p->construct(x, y, 0.0f, speed, heading, scale); });
  }
  // Whether the server still holds the object of that UID alive.
  bool aliveOnServer(int32_t uid) {
    // The question is asked by UID because a removed object may already be deleted, which makes a
    // kept pointer useless.
    QovBase* o = server.role->findObject(uid);
    return o && !o->bDead;
  }
  // The origin is the middle of the screen, so half the width and height are the positions of its
  // edges.
  static float halfW() { return static_cast<float>(gui::screenWidth() / 2); }
  static float halfH() { return static_cast<float>(gui::screenHeight() / 2); }

  static void recordCollectible(Enemy*, int kind, int32_t, const Vec3&) { collectibles().push_back(kind); }
  // The hook is a plain function without a fixture to write to, hence the static list. It outlives
  // each test and has to be cleared before counting.
  static std::vector<int>& collectibles() {
    static std::vector<int> kinds;
    return kinds;
  }
};

TEST_F(PresentTest, EveryPeerSetsUpTheSamePresentFromTheConstructCall) {
  struct Case {
    float scale;
    int coins;
  };
  // The coin counts fit 5 times the scale, rounded down and held between 1 and 5: 0.1 still gives
  // 1, 0.5 gives 2 from 2.5, and 2.0 gives no more than 5.
  for (const Case& c : {Case{0.1f, 1}, Case{0.25f, 1}, Case{0.5f, 2}, Case{1.0f, 5}, Case{2.0f, 5}}) {
    // The heading is in radians from the x axis, so PI / 2 at speed 80 must give a velocity of (0,
    // 80).
    Present* s = present(100.0f, -50.0f, 80.0f, PI / 2, c.scale);
    Present* p = clientCopy(s);
    ASSERT_NE(p, nullptr) << c.scale;
    for (Present* peer : {s, p}) {
      EXPECT_EQ(peer->health, 100);
      EXPECT_NEAR(peer->velocity.x, 0.0f, 0.1f) << c.scale;  // the heading travels as a 16-bit float
      EXPECT_NEAR(peer->velocity.y, 80.0f, 0.1f) << c.scale;
      EXPECT_NEAR(peer->position.x, 100.0f, 0.1f);
      EXPECT_NEAR(peer->position.y, -50.0f, 0.1f);
      EXPECT_NEAR(peer->scale.x, c.scale, 1e-3f);
      CollisionCircle* circle = peer->firstCircle();
      ASSERT_NE(circle, nullptr);
      // The radius follows the scale, from 4.8 at 0.1 to 96 at 2.0, while the circle's offset
      // stays 10 for each scale.
      EXPECT_NEAR(circle->radius, 48.0f * c.scale, 0.05f) << c.scale;
      EXPECT_NEAR(circle->offset.y, 10.0f, 1e-3);
      EXPECT_EQ(peer->lootCount[5], c.coins) << c.scale;
      EXPECT_FLOAT_EQ(peer->lootChance[5], 1.0f);
    }
    EXPECT_EQ(s->firstCircle()->objectUID, p->firstCircle()->objectUID) << "peers agree on the circle";
    // The cosmetic spin differs per peer but stays within a quarter and half a turn per second.
    EXPECT_GE(std::fabs(p->spin), 0.25f);
    EXPECT_LE(std::fabs(p->spin), 0.5f);
  }
}

TEST_F(PresentTest, ServingSideRemovesItOnlyOnceOffScreenAndNotHeadingBackIn) {
  struct Case {
    const char* what;
    float x, y, speed, heading;
    bool removed;
  };
  const float w = halfW(), h = halfH();
  // Being outside is not enough for removal. Heading PI from the right or -PI / 2 from above leads
  // back in and spares the present, while -PI / 2 from below leads further away.
  const Case cases[] = {
      {"still, right of the screen", w + 100, 0, 0, 0, true},
      {"still, left of the screen", -w - 100, 0, 0, 0, true},
      {"still, above the screen", 0, h + 100, 0, 0, true},
      {"still, below the screen", 0, -h - 100, 0, 0, true},
      {"right of the screen, drifting in", w + 100, 0, 60, PI, false},
      {"above the screen, drifting in", 0, h + 100, 60, -PI / 2, false},
      {"below the screen, drifting further out", 0, -h - 100, 60, -PI / 2, true},
      {"on screen", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    Present* s = present(c.x, c.y, c.speed, c.heading, 1.0f);
    const int32_t uid = s->objectUID;
    // One step moves the drifting presents by 60 * 0.05 = 3 units, so those placed 100 outside are
    // still outside when judged.
    step(0.05);
    EXPECT_EQ(!aliveOnServer(uid), c.removed) << c.what;
    // The server's removal may already have taken the client's copy away, so it is checked only if
    // it is still there.
    Present* p = client.role->findObject(uid) ? static_cast<Present*>(client.role->findObject(uid)) : nullptr;
    if (p) {
      EXPECT_FALSE(p->bDead) << "a client never removes the present by itself: " << c.what;
    }
  }
}

TEST_F(PresentTest, PresentCrossingTheScreenLivesUntilItHasLeftOnTheFarSide) {
  const float w = halfW();
  // It starts 60 beyond the left edge and moves right by 400 * 0.02 = 8 units a step. It is off
  // screen at first, so removal by position alone would end it at once.
  Present* s = present(-w - 60, 0.0f, 400.0f, 0.0f, 0.5f);
  const int32_t uid = s->objectUID;
  float lastX = s->position.x;
  bool crossed = false;
  for (int i = 0; i < 400 && aliveOnServer(uid); i++) {
    // The position is read before the step because the step may delete s. After the loop lastX is
    // therefore the place just before the removal, which must already lie past the right edge.
    lastX = s->position.x;
    crossed = crossed || (lastX > 0.0f && lastX < w);
    step(0.02);
  }
  ASSERT_FALSE(aliveOnServer(uid));
  EXPECT_TRUE(crossed);
  EXPECT_GT(lastX, w) << "removed only after leaving on the right";
}

TEST_F(PresentTest, ClientSpinsTheBoxWithTheRibbonOnItServingSideDoesNeither) {
  Present* s = present(0.0f, 0.0f, 50.0f, PI / 4, 0.75f);
  Present* p = clientCopy(s);
  const float serverTilt = s->rotation.z, clientTilt = p->rotation.z;
  // Twenty steps of 0.05 make one second, so the client's turn equals its spin and both peers
  // travel 50 units along the diagonal.
  for (int i = 0; i < 20; i++) step(0.05);
  EXPECT_NEAR(p->rotation.z - clientTilt, p->spin * 1.0f, 1e-3);
  EXPECT_FLOAT_EQ(s->rotation.z, serverTilt);
  for (Present* peer : {s, p}) {
    EXPECT_NEAR(peer->position.x, 50.0f * std::cos(PI / 4), 0.2f);
    EXPECT_NEAR(peer->position.y, 50.0f * std::sin(PI / 4), 0.2f);
  }
  // The ribbon has a transform of its own, which has to match the box again after the ticks or the
  // two would drift apart on screen.
  EXPECT_EQ(p->ribbon.position, p->position);
  EXPECT_EQ(p->ribbon.rotation, p->rotation);
  EXPECT_EQ(p->ribbon.scale, p->scale);
  EXPECT_NE(s->ribbon.position, s->position) << "the serving side leaves the ribbon alone";
  EXPECT_NE(p->color, p->ribbon.color);
}

TEST_F(PresentTest, ShotPresentPaysItsKillerByDifficultyDropsCoinsAndBurstsOnClientsOnly) {
  struct Case {
    int difficulty;
    int32_t points;
  };
  Sound* bells = sound("sleighBells");
  // Each level of difficulty triples the points: 1000, 3000, 9000.
  for (const Case& c : {Case{0, 1000}, Case{1, 3000}, Case{2, 9000}}) {
    server.gc->difficulty = client.gc->difficulty = c.difficulty;
    Present* s = present(10.0f, 20.0f, 0.0f, 0.0f, 0.5f);
    Present* p = clientCopy(s);
    // The colour is saved now, since the client's copy may be gone by the time the smoke is
    // examined.
    const uint32_t boxColour = p->color.argb;
    // The killer is a shot owned by player 0, so the points are expected on that player's score on
    // both peers.
    GameObject* killer = shotOf(0);
    // Scores carry over from one case to the next, so only the difference is compared.
    const int32_t before = server.players[0]->score;
    collectibles().clear();
    const int serverEffects = countChildren(server.gc->layerEffects);
    const int clientEffects = countChildren(client.gc->layerEffects);
    bells->lastPlayTime = kNotPlayed;
    onServer([&] { s->die(killer); });
    // Both peers share this one sound object. Checking it before deliver() tells the server's
    // silence from the client's sound, as the client hears of the death only through that call.
    EXPECT_EQ(bells->lastPlayTime, kNotPlayed) << "the serving side plays no sound";
    EXPECT_EQ(countChildren(server.gc->layerEffects), serverEffects);
    deliver();
    EXPECT_NE(bells->lastPlayTime, kNotPlayed) << c.difficulty;
    EXPECT_EQ(server.players[0]->score - before, c.points);
    EXPECT_EQ(client.players[0]->score - before, c.points);
    int coins = 0;
    for (int kind : collectibles()) coins += kind == Enemy::LOOT_COIN;
    EXPECT_EQ(coins, 2) << "scale 0.5 drops two coins";
    ASSERT_EQ(countChildren(client.gc->layerEffects), clientEffects + 1);
    // The count grew by exactly one, and the new effect is expected at the end of the layer.
    auto* smoke = dynamic_cast<Smoke*>(QovBase::fromLink(client.gc->layerEffects->lastChild));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->countChildren(), 5u);
    for (BasicLinkIterator it(smoke); !it.bEnd; it.next())
      EXPECT_EQ(static_cast<Renderable*>(QovBase::fromLink(it.current))->color.argb, boxColour);
  }
}

}  // namespace
