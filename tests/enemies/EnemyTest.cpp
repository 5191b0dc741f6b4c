/*
 * Checks the rules that enemies share: damage, kills and score, wave counts, the shot scheduler,
 * removal and the loot table. Most tests spawn an enemy on the server, hit it or step the frames
 * through the peers, then compare the server's object with its client copy. The enemy used for
 * this notes its hits and attacks separately on each peer, which shows whether an event reached
 * both. Settings written directly to fields do not travel, so they are applied to both copies.
 */
#include "enemies/Enemy.h"

#include <algorithm>
#include <map>

#include "enemies/EnemyPeers.h"
#include "enemies/MotionController.h"
#include "enemies/PathEnemy.h"
#include "platform/win32/CRandom.h"

// An enemy that stays without followers and notes its hits and attacks on each peer.
class NotingEnemy : public PathEnemy {
  QOV_DECLARE_CLASS(NotingEnemy)
public:
  NotingEnemy() {
    // Set in the constructor, so the client's copy gets the same flags when it is created there,
    // before any command about it runs.
    bRemoveWhenEmpty = false;
    bCountsAsSpawned = true;
  }
  // One entry for each hit that is reported, true for the one that killed.
  void local_onHit(float x, float y, float z, bool killed) override { hits.push_back(killed); }
  void local_attack(float x, float y, float z, int32_t value) override { attackTimes.push_back(time); }
  std::vector<bool> hits;
  std::vector<double> attackTimes;
  // Shared by the enemies of both peers. The test sets it before each step, since local_attack is
  // not told the time.
  static inline double time = 0.0;
};
QOV_IMPLEMENT_HASHED_CLASS(NotingEnemy, PathEnemy);

namespace {

class EnemyTest : public ::testing::Test {
public:
  explicit EnemyTest(int players = 1) : peers(players) {}
  NotingEnemy* spawnWithHealth(int32_t health) {
    auto* enemy = peers.spawn<NotingEnemy>([&](NotingEnemy* e) {
      e->construct();
      e->setHealth(health);
    });
    return enemy;
  }
  NotingEnemy* copy(NotingEnemy* e) { return peers.clientCopy(e); }
  // Applies the same setting to the server's enemy and its client copy.
  void onBoth(NotingEnemy* e, const std::function<void(Enemy*)>& set) {
    set(e);
    set(copy(e));
  }

  EnemyPeers peers;
};

// Two players: the divisor of the player count is 1.5.
class EnemyTwoPlayerTest : public EnemyTest {
public:
  EnemyTwoPlayerTest() : EnemyTest(2) {}
};

TEST_F(EnemyTwoPlayerTest, TheDamageRuleScalesEachHitOnEveryPeer) {
  // The rows fit amount / 1.5 for two players, times 0.85 if resistant and 1.25 if weak, divided
  // by difficulty + 1, with the fraction dropped. Row one: 30 / 1.5 = 20, * 0.85 = 17, / 2 = 8.5,
  // so 8. Row four: 80 * 0.85 * 1.25 = 85. Row five matches no mask: 66.7 / 3 = 22.2, so 22.
  struct Case {
    const char* name;
    int32_t amount;
    // Bit masks tested against kind. Immunity beats weakness, and a kind of 0 shares no bit with a
    // mask, so even 0xFF everywhere changes nothing.
    uint32_t kind, immune, resistant, weak;
    int difficulty;
    int32_t dealt;
  } cases[] = {
      {"resistant, difficulty 1", 30, 2, 0, 2, 0, 1, 8},
      {"immune and weak", 300, 4, 4, 0, 4, 0, 0},
      {"weak, difficulty 0", 120, 16, 0, 0, 16, 0, 100},
      {"resistant and weak", 120, 8, 0, 8, 8, 0, 85},
      {"other kind, difficulty 2", 100, 1, 2, 2, 2, 2, 22},
      {"kind 0 passes every mask", 45, 0, 0xFF, 0xFF, 0xFF, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers.setGame(1, c.difficulty);
    auto* enemy = spawnWithHealth(1000);
    // Each peer works out the damage from its own masks, so setting the server's alone would let
    // the two health values drift apart.
    onBoth(enemy, [&](Enemy* e) {
      e->immuneMask = c.immune;
      e->resistantMask = c.resistant;
      e->weakMask = c.weak;
    });
    EXPECT_EQ(peers.hit(enemy, nullptr, c.amount, c.kind), c.dealt);
    EXPECT_EQ(enemy->health, 1000 - c.dealt);
    EXPECT_EQ(copy(enemy)->health, 1000 - c.dealt);
    // A hit that deals nothing is not reported to local_onHit either.
    EXPECT_EQ(enemy->hits.size(), c.dealt > 0 ? 1u : 0u);
  }
}

TEST_F(EnemyTest, AKillingHitOvershootsHealthButCountsOnlyWhatWasLeft) {
  auto* enemy = spawnWithHealth(5);
  int32_t healthTotal = peers.server.gc->waveStats.enemyHealthSpawned;
  EXPECT_EQ(healthTotal, 5);
  EXPECT_EQ(peers.client.gc->waveStats.enemyHealthSpawned, 5);
  // takeDamage returns the full 12 and health goes to 5 - 12 = -7, but the wave's damageDealt
  // grows by just the 5 that were left.
  EXPECT_EQ(peers.hit(enemy, nullptr, 12), 12);
  EXPECT_EQ(enemy->health, -7);
  EXPECT_EQ(peers.server.gc->waveStats.damageDealt, 5);
  EXPECT_EQ(peers.client.gc->waveStats.damageDealt, 5);
  EXPECT_EQ(enemy->hits, std::vector<bool>{true});
  EXPECT_EQ(copy(enemy)->hits, std::vector<bool>{true});
  EXPECT_TRUE(enemy->bDead);
  // A dead enemy takes no more damage.
  EXPECT_EQ(peers.hit(enemy, nullptr, 12), 0);
  EXPECT_EQ(enemy->hits.size(), 1u);
  EXPECT_EQ(peers.server.gc->waveStats.enemiesKilled, 1);
  EXPECT_EQ(peers.client.gc->waveStats.enemiesKilled, 1);
}

TEST_F(EnemyTest, AnEnemyWithoutHealthIgnoresDamage) {
  // setHealth is not called here, which is what leaves the enemy unable to be hurt or killed.
  auto* enemy = peers.spawn<NotingEnemy>([](NotingEnemy* e) { e->construct(); });
  EXPECT_EQ(peers.hit(enemy, nullptr, 50), 0);
  EXPECT_FALSE(enemy->bDead);
  EXPECT_TRUE(enemy->hits.empty());
}

TEST_F(EnemyTest, TheKillersOwnerScoresPointsByDifficulty) {
  // Each difficulty step triples the points: 1200, then 1200 * 3, then 1200 * 9.
  struct Case {
    int difficulty;
    int32_t points;
  } cases[] = {{0, 1200}, {1, 3600}, {2, 10800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty);
    peers.setGame(3, c.difficulty);
    PlayerInfo* player = peers.server.players[0];
    // Late in the wave: no first-kill bonus on top.
    peers.server.gc->waveStats.playTime = 60.0;
    // The score carries over from case to case, so each one checks the gain. The server's value
    // serves for the client too, as both scores are equal at this point.
    int32_t before = player->score;
    auto* enemy = spawnWithHealth(10);
    onBoth(enemy, [](Enemy* e) { e->points = 1200; });
    peers.hit(enemy, peers.shotOwnedBy(player), 1000);
    EXPECT_EQ(player->score - before, c.points);
    EXPECT_EQ(peers.client.players[0]->score - before, c.points);
  }
}

TEST_F(EnemyTest, KillersWithoutOwnerGiveNoPointsButTheEnemyStillCounts) {
  struct Case {
    const char* name;
    bool bShot;
  } cases[] = {{"shot without owner", true}, {"no killer", false}};
  // Both cases share one game, so the kill count goes on from the first to the second.
  int kills = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* enemy = spawnWithHealth(10);
    onBoth(enemy, [](Enemy* e) { e->points = 1000; });
    peers.hit(enemy, c.bShot ? peers.shotOwnedBy(nullptr) : nullptr, 1000);
    EXPECT_TRUE(enemy->bDead);
    EXPECT_EQ(peers.server.players[0]->score, 0);
    EXPECT_EQ(peers.server.gc->waveStats.enemiesKilled, ++kills);
    EXPECT_EQ(peers.client.gc->waveStats.enemiesKilled, kills);
  }
}

TEST_F(EnemyTest, EnemiesNotCountedAsSpawnedStayOutOfTheWaveCounts) {
  auto* counted = spawnWithHealth(10);
  // A plain PathEnemy leaves bCountsAsSpawned as it is, so its spawn and its death both stay out
  // of the counts.
  auto* leader = peers.spawn<PathEnemy>([](PathEnemy* e) {
    e->construct();
    e->setHealth(10);
  });
  // Without this the leader, having no followers, could be removed before the hit lands.
  leader->bRemoveWhenEmpty = false;
  EXPECT_EQ(peers.server.gc->waveStats.enemiesSpawned, 1);
  EXPECT_EQ(peers.client.gc->waveStats.enemiesSpawned, 1);
  peers.hit(leader, nullptr, 100);
  EXPECT_EQ(peers.server.gc->waveStats.enemiesKilled, 0);
  peers.hit(counted, nullptr, 100);
  EXPECT_EQ(peers.server.gc->waveStats.enemiesKilled, 1);
  EXPECT_EQ(peers.client.gc->waveStats.enemiesKilled, 1);
}

TEST_F(EnemyTest, TheShotSchedulerFiresBurstsAfterTheFirstDelay) {
  auto* enemy = spawnWithHealth(10);
  onBoth(enemy, [](Enemy* e) {
    e->firstShotDelay = 2.0;
    e->shotIntervalMin = 1.0;
    e->shotIntervalMax = 3.0;
    e->burstLength = 3;
    e->burstGap = 0.2;
  });
  // The pause between bursts is random between the two limits; a fixed seed makes each run repeat
  // it.
  crtSrand(7);
  // A binary step keeps the clock exact, so "after the scheduled time" is the next frame.
  const double dt = 1.0 / 16.0;
  // 200 steps of 1/16 s are 12.5 s, room for the first burst and the longest pause after it.
  for (int i = 0; i < 200; i++) {
    // step() advances the clock before it ticks, so the time noted has to be the one after the
    // step.
    NotingEnemy::time = peers.time + dt;
    peers.step(dt);
  }
  const std::vector<double>& shots = enemy->attackTimes;
  ASSERT_GE(shots.size(), 4u);
  // The scheduler starts in the first frame (t = dt); shots fire once the time has passed.
  EXPECT_DOUBLE_EQ(shots[0], dt + 2.0 + dt);
  // The gap of 0.2 s is rounded up to whole frames: three make 0.1875, too early, and four make
  // 0.25.
  EXPECT_DOUBLE_EQ(shots[1] - shots[0], 0.25);
  EXPECT_DOUBLE_EQ(shots[2] - shots[1], 0.25);
  EXPECT_GE(shots[3] - shots[2], 1.0);
  // A shot can come up to one frame after its scheduled time, hence the extra dt.
  EXPECT_LE(shots[3] - shots[2], 3.0 + dt + 1e-6);
  EXPECT_EQ(copy(enemy)->attackTimes.size(), shots.size());
  // Only the server decides: the client's copy never schedules on its own.
  EXPECT_EQ(copy(enemy)->nextShotTime, 0.0);
}

TEST_F(EnemyTest, DieWhenDoneRemovesTheEnemyOnceItsMoversAreCleared) {
  auto* enemy = spawnWithHealth(10);
  peers.onServer([&] {
    // The flag goes first, so that it is already set when the movers are cleared.
    enemy->motionController->setDieWhenDone(true);
    enemy->motionController->clear();
  });
  // Noted before the step, because the enemy is gone afterwards and its pointer must not be used.
  int32_t uid = enemy->objectUID;
  peers.step(0.02);
  // Marked dead and removed by the layer in the same pass, without points or kill.
  EXPECT_EQ(peers.server.role->findObject(uid), nullptr);
  EXPECT_EQ(peers.server.players[0]->score, 0);
  EXPECT_EQ(peers.server.gc->waveStats.enemiesKilled, 0);
  peers.step(0.02);
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemies), 0);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemies), 0);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(EnemyTest, SetLootRefusesSlotsOutsideTheTable) {
  Enemy enemy;
  // 11 and -1 lie just outside the two ends of the table, and 10 is its last valid slot.
  enemy.setLoot(11, 1.0f, 3);
  enemy.setLoot(-1, 1.0f, 3);
  enemy.setLoot(10, 0.5f, 2);
  EXPECT_FLOAT_EQ(enemy.lootChance[10], 0.5f);
  EXPECT_EQ(enemy.lootCount[10], 2);
  // This fixture builds its peers without sprites, so bare is the engine that exists and holds the
  // log.
  EXPECT_NE(peers.bare->logText().find("WARNING: loot slot 11 outside 0..10 ignored."), std::string::npos);
}

}  // namespace
