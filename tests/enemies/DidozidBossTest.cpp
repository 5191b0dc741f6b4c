// The didozid boss and its three tunings on a server and a client.
#include "enemies/DidozidBoss.h"

#include <cmath>

#include "effects/BentQuad.h"
#include "enemies/BossFixture.h"
#include "enemies/DidozidBoss1.h"
#include "enemies/DidozidBoss2.h"
#include "enemies/DidozidBoss3.h"
#include "enemies/Egg.h"
#include "enemies/MotionController.h"
#include "enemies/Mover.h"
#include "engine/BasicLinkIterator.h"
#include "support/Pi.h"

namespace {

// Spawns any of the three tunings on the server and checks the server's object against the
// client's copy. Tuned values, loot, movement and payment are expected on both peers, while
// pulses, feathers, squawks and death effects belong to the client alone. Several tests depend on
// a fixed order: the clock is moved before a hit, and a UID is saved before the step that removes
// its object.
class DidozidBossTest : public BossFixture {
public:
  // The tunings share one construct call that takes the x of the entry, so one template serves
  // them all.
  template <class T>
  T* spawnBoss(float x) {
    return peers.spawn<T>([x](T* b) { b->construct(x); });
  }
  // Radii come out in the order the circles were attached, which the tuning test relies on when it
  // indexes them.
  std::vector<float> circleRadii(Enemy* e) {
    std::vector<float> out;
    for (BasicLinkIterator it(&e->circles); !it.bEnd; it.next())
      out.push_back(static_cast<CollisionCircle*>(QovBase::fromLink(it.current))->radius);
    return out;
  }
};

TEST_F(DidozidBossTest, TuningsSetHealthPointsShotsAndScale) {
  struct Case {
    // Held as a function so that each boss is spawned inside the loop, under its own trace.
    std::function<DidozidBoss*()> spawn;
    int32_t health, points;
    double shotMin, shotMax, firstShot;
    float pathSpeed, eggMin, eggMax, roamBottom, scale;
  } cases[] = {
      {[&] { return spawnBoss<DidozidBoss1>(0.0f); }, 50000, 10000, 3.0, 10.0, 6.0, 60, 50, 150, 0, 1.0f},
      {[&] { return spawnBoss<DidozidBoss2>(-200.0f); }, 60000, 100000, 0.25, 1.5, 3.0, 80, 50, 200, -100, 1.0f},
      {[&] { return spawnBoss<DidozidBoss3>(100.0f); }, 40000, 100000, 0.5, 2.0, 3.0, 100, 50, 250, -100, 0.7f},
  };
  for (const Case& c : cases) {
    DidozidBoss* boss = c.spawn();
    SCOPED_TRACE(boss->getClass()->name);
    for (DidozidBoss* copy : {boss, peers.clientCopy(boss)}) {
      EXPECT_EQ(copy->health, c.health);
      EXPECT_EQ(copy->points, c.points);
      // Exact comparison is fine here, since every interval in the table has an exact binary
      // value.
      EXPECT_EQ(copy->shotIntervalMin, c.shotMin);
      EXPECT_EQ(copy->shotIntervalMax, c.shotMax);
      EXPECT_EQ(copy->firstShotDelay, c.firstShot);
      EXPECT_FLOAT_EQ(copy->pathSpeed, c.pathSpeed);
      EXPECT_FLOAT_EQ(copy->eggSpeedMin, c.eggMin);
      EXPECT_FLOAT_EQ(copy->eggSpeedMax, c.eggMax);
      EXPECT_FLOAT_EQ(copy->roamBottom, c.roamBottom);
      EXPECT_FLOAT_EQ(copy->bossScale, c.scale);
      EXPECT_EQ(copy->resistantMask, 8u);
      EXPECT_EQ(copy->weakMask, 18u);
    }
    std::vector<float> radii = circleRadii(boss);
    ASSERT_EQ(radii.size(), 3u);
    // The circles shrink with the boss: at scale 0.7 they measure 35, 22.4 and 22.4.
    EXPECT_FLOAT_EQ(radii[0], 50.0f * c.scale);
    EXPECT_FLOAT_EQ(radii[1], 32.0f * c.scale);
    EXPECT_FLOAT_EQ(radii[2], 32.0f * c.scale);
  }
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(DidozidBossTest, LootRowsFollowTheTuning) {
  DidozidBoss* b1 = spawnBoss<DidozidBoss1>(0.0f);
  DidozidBoss* b3 = spawnBoss<DidozidBoss3>(0.0f);
  struct Case {
    DidozidBoss* boss;
    int slot;
    float chance;
    int32_t count;
  } cases[] = {{b1, 0, 0.0f, 0}, {b1, 6, 1.0f, 1}, {b1, 9, 1.0f, 5}, {b1, 10, 1.0f, 10},
               {b3, 0, 0.5f, 1}, {b3, 1, 1.0f, 1}, {b3, 6, 0.0f, 0}, {b3, 10, 1.0f, 3}};
  // Each row pairs a chance with a count for one slot. A slot the tuning leaves out must read 0
  // for both.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.boss->lootChance[c.slot], c.chance) << c.boss->getClass()->name << " slot " << c.slot;
    EXPECT_EQ(c.boss->lootCount[c.slot], c.count) << c.boss->getClass()->name << " slot " << c.slot;
  }
}

TEST_F(DidozidBossTest, EntersFromAboveToAQuarterOfTheHeightThenRoamsInItsRectangle) {
  DidozidBoss* boss = spawnBoss<DidozidBoss1>(50.0f);
  peers.step(1.0 / 60.0);
  // y = 300 is the top edge, so the boss is still above the screen after its first frame.
  EXPECT_GT(boss->basePosition.y, 0.5f * 600.0f);
  // Where the entry path ends: the first mover gives way to the first roaming path. A step's
  // progress only grows, so the next step shows as a progress that falls (or no step at all).
  auto flyOneStep = [&](Vec3& last) {
    // Below any real progress, so the first pass can never be taken for a change of path.
    float progress = -1.0f;
    // 1200 frames give a path 20 seconds to end; running out returns false and fails the assertion
    // in the caller.
    for (int i = 0; i < 1200; i++) {
      const Mover* current = boss->motionController->firstMover();
      if (!current || current->progress < progress) return true;
      progress = current->progress;
      // Saved before the step, so when the next path shows up, last still holds the position from
      // the end of the old one. It can be a frame short of the target: at this boss's speed of 60
      // that is about 1 unit, which the tolerances allow for.
      last = boss->basePosition;
      peers.step(1.0 / 60.0);
    }
    return false;
  };
  Vec3 last = boss->basePosition;
  ASSERT_TRUE(flyOneStep(last));
  EXPECT_NEAR(last.x, 50.0f, 1.0f);
  // A quarter of the 600 unit height is 150.
  EXPECT_NEAR(last.y, 150.0f, 2.0f);
  // Each roaming path ends at a target inside the rectangle (the curves between may bulge out).
  for (int leg = 0; leg < 12; leg++) {
    ASSERT_TRUE(flyOneStep(last)) << "leg " << leg;
    // The rectangle runs from roamBottom, 0 for this tuning, up to 300, and 300 to either side; 2
    // units of slack cover the frame lost in sampling.
    EXPECT_GE(last.y, -2.0f);
    EXPECT_LE(last.y, 302.0f);
    EXPECT_GE(last.x, -302.0f);
    EXPECT_LE(last.x, 302.0f);
    // Paths travel as 16-bit floats (points, tangents, speed): the client flies the same course
    // within a few units.
    EXPECT_NEAR(peers.clientCopy(boss)->basePosition.x, boss->basePosition.x, 4.0f);
    EXPECT_NEAR(peers.clientCopy(boss)->basePosition.y, boss->basePosition.y, 4.0f);
  }
}

TEST_F(DidozidBossTest, AtPhaseZeroTheBodySitsLowStretchedAndTheWingsAreUp) {
  DidozidBoss* boss = spawnBoss<DidozidBoss3>(0.0f);
  DidozidBoss* copy = peers.clientCopy(boss);
  peers.step(1.0 / 60.0);
  // The start cancels one frame at half a beat per second, so the pose below is that of phase 0
  // exactly.
  copy->flapPhase = -0.5f * static_cast<float>(1.0 / 60.0);  // the next tick lands on phase 0
  // A pulse left from a hit could disturb the pose, so it is cleared.
  copy->hitPulse = 0.0f;
  // Only the client's copy is ticked, under the client's role, so the server's boss does not move
  // on.
  peers.as(peers.client.role, [&] { copy->tick(peers.time, 1.0 / 60.0); });
  EXPECT_NEAR(copy->position.y, copy->basePosition.y - 16.0f, 1e-3f);
  // The stretch multiplies x and divides y, so the area is unchanged: 0.721875 * 0.678788 is 0.49,
  // which is 0.7 squared.
  EXPECT_NEAR(copy->scale.x, 1.03125f * 0.7f, 1e-5f);
  EXPECT_NEAR(copy->scale.y, 0.7f / 1.03125f, 1e-5f);
  EXPECT_NEAR(copy->wingSkin(copy->wing1)->bend, 5.0f * PI / 16.0f, 1e-4f);
  EXPECT_NEAR(copy->foot1.rotation.z, -5.0f * PI / 128.0f, 1e-4f);
}

TEST_F(DidozidBossTest, AHitShowsThePainedFaceWhichFadesWithThePulse) {
  struct Case {
    float pulse;
    int32_t frame;
  } cases[] = {{0.0f, 0}, {0.3f, 1}, {0.6f, 2}, {0.8f, 3}, {1.0f, 3}};
  // The table fits the pulse times 4, rounded down and capped at 3: 0.6 gives 2.4 and so frame 2,
  // while 1.0 gives 4 and is held at 3.
  for (const Case& c : cases) EXPECT_EQ(DidozidBoss::headFrame(c.pulse, 4), c.frame) << "pulse " << c.pulse;
}

TEST_F(DidozidBossTest, HitsThrottleFeathersAndSquawksOnTheClientOnly) {
  DidozidBoss* boss = spawnBoss<DidozidBoss2>(0.0f);
  DidozidBoss* copy = peers.clientCopy(boss);
  // The last feather and pluck times start at 0. A full second on the clock puts the first hit
  // beyond both throttles.
  advanceEngineTime(1000);
  TestShot* shot = peers.shotOwnedBy(nullptr);
  peers.hit(boss, shot, 100);
  EXPECT_FLOAT_EQ(copy->hitPulse, 1.0f);
  // The server's boss takes the damage but gets no pulse, since it has nothing to show.
  EXPECT_FLOAT_EQ(boss->hitPulse, 0.0f);
  EXPECT_NEAR(copy->lastFeatherTime, 1.0, 0.01);
  EXPECT_NEAR(copy->lastPluckSoundTime, 1.0, 0.01);
  EXPECT_DOUBLE_EQ(boss->lastPluckSoundTime, 0.0);
  // At 1.05 s a new feather is too early.
  advanceEngineTime(50);
  peers.hit(boss, shot, 100);
  EXPECT_NEAR(copy->lastFeatherTime, 1.0, 0.01);
  // At 1.3 s, 0.3 after the last feather, one is let go again, but the squawk has a longer
  // throttle and stays at 1.0.
  advanceEngineTime(250);
  peers.hit(boss, shot, 100);
  EXPECT_NEAR(copy->lastFeatherTime, 1.3, 0.01);
  EXPECT_NEAR(copy->lastPluckSoundTime, 1.0, 0.01);
  // At 1.6 s, 0.6 after the last squawk, it sounds again.
  advanceEngineTime(300);
  peers.hit(boss, shot, 100);
  EXPECT_NEAR(copy->lastPluckSoundTime, 1.6, 0.01);
  // The killing hit still pulses but never squawks.
  advanceEngineTime(1000);
  peers.hit(boss, shot, 1000000);
  EXPECT_NEAR(copy->lastPluckSoundTime, 1.6, 0.01);
  EXPECT_FLOAT_EQ(copy->hitPulse, 1.0f);
}

TEST_F(DidozidBossTest, EggsDropFromABoxBelowTheCentreAtTheTunedSpeeds) {
  DidozidBoss* boss = spawnBoss<DidozidBoss3>(0.0f);
  // The drop point is random, so twenty drops sample the box. It reaches 35 units to each side of
  // the attack point and 35 below it, never above.
  for (int i = 0; i < 20; i++) {
    peers.onServer([&] { boss->attack(10.0f, 100.0f, 0.0f, 0); });
    peers.deliver();
  }
  // Without this check an empty layer would let the loop pass with nothing tested.
  ASSERT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 20);
  for (BasicLinkIterator it(peers.server.gc->layerEnemyShots); !it.bEnd; it.next()) {
    auto* egg = static_cast<Egg*>(QovBase::fromLink(it.current));
    EXPECT_GE(egg->position.x, 10.0f - 35.0f - 0.01f);
    EXPECT_LE(egg->position.x, 10.0f + 35.0f + 0.01f);
    EXPECT_GE(egg->position.y, 100.0f - 35.0f - 0.01f);
    EXPECT_LE(egg->position.y, 100.0f + 0.01f);
    auto* copy = peers.clientCopy(egg);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->position.x, egg->position.x, 0.5f);
  }
}

TEST_F(DidozidBossTest, DeathPaysOnceAndClearsEveryShotInFlight) {
  DidozidBoss* boss = spawnBoss<DidozidBoss1>(0.0f);
  // One egg has to be in flight on both peers before the killing hit, or there would be nothing to
  // clear.
  peers.onServer([&] { boss->attack(0.0f, 100.0f, 0.0f, 0); });
  peers.deliver();
  ASSERT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 1);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // The boss may already have effects on screen, so the death is measured as a gain of at least
  // three.
  int effectsBefore = EnemyPeers::countChildren(peers.client.gc->layerEffects);
  peers.hit(boss, shot, 1000000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 0);
  EXPECT_EQ(peers.server.players[0]->score, 10000);
  EXPECT_EQ(peers.client.players[0]->score, 10000);
  EXPECT_GE(EnemyPeers::countChildren(peers.client.gc->layerEffects), effectsBefore + 3);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
  // The UID is read now because the next step removes the boss on both peers, after which the
  // pointer must not be used.
  int32_t uid = boss->objectUID;
  peers.step(1.0 / 60.0);
  EXPECT_TRUE(peers.gone(uid));
}

}  // namespace
