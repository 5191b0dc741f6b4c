// The zidi surface: five shell stages, what each crack releases, the weapons' bands, the
// zidi boss that falls out.
#include "enemies/BossZidiSurface.h"

#include <set>

#include "enemies/BossFixture.h"
#include "enemies/BossZidi.h"
#include "enemies/MotionController.h"
#include "enemies/ZidiRaygun.h"
#include "frontend/CareerStats.h"
#include "weapons/CollectibleGift.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/TaperBeamZidi.h"

namespace {

constexpr float BOSS_ZIDI_SURFACE_TEST_PI = 3.14159265f;
// Every releaseGroup call lands here as {count, onScreen}. The vector outlives each test, so the
// fixture clears it before use.
std::vector<std::pair<int32_t, int32_t>> groups;

// Swaps the shell's static releaseGroup for a recorder, so a crack only notes the group it asks
// for. The tests then hit the server's shell and compare both peers' layers with the counts taken
// before the hit.
class BossZidiSurfaceTest : public BossFixture {
public:
  BossZidiSurfaceTest() {
    groups.clear();
    BossZidiSurface::releaseGroup = [](int32_t count, int32_t onScreen) { groups.emplace_back(count, onScreen); };
  }
  // The hook is static and would stay in place for later tests, so the default has to go back
  // here.
  ~BossZidiSurfaceTest() override { BossZidiSurface::releaseGroup = &BossZidiSurface::releaseGroupDefault; }
  BossZidiSurface* spawnSurface() {
    return peers.spawn<BossZidiSurface>([](BossZidiSurface* s) { s->construct(); });
  }
  // Looks at the direct children of the layer only, and a class derived from T counts as T.
  template <class T>
  int count(QovBase* layer) {
    int n = 0;
    for (BasicLinkIterator it(layer); !it.bEnd; it.next())
      if (QovBase::fromLink(it.current)->getClass()->isDerivedFrom(&T::classRecord)) n++;
    return n;
  }
  // Casts every child of the shell without a class check, so it holds only while the shell's
  // children are all rayguns.
  std::vector<ZidiRaygun*> guns(BossZidiSurface* s) {
    std::vector<ZidiRaygun*> out;
    for (BasicLinkIterator it(s); !it.bEnd; it.next()) out.push_back(static_cast<ZidiRaygun*>(QovBase::fromLink(it.current)));
    return out;
  }
};

// Each hit is far larger than the 80000 health, yet it opens one stage only: the surplus is
// dropped and health is full again for the next stage. Four hits crack the shell and the fifth
// bursts it.
TEST_F(BossZidiSurfaceTest, CracksReleaseGroupsGiftsAndPowerupsAndNoPointsUntilTheBurst) {
  BossZidiSurface* surface = spawnSurface();
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  EXPECT_EQ(surface->health, 80000);
  for (int32_t level = 1; level <= 4; level++) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    // Loot from earlier cracks is still in the layer, so each level is measured against a fresh
    // count.
    int gifts = count<CollectibleGift>(peers.client.gc->layerCollectibles);
    int powerups = count<CollectiblePowerup>(peers.client.gc->layerCollectibles);
    peers.hit(surface, shot, 10000000);
    EXPECT_EQ(peers.clientCopy(surface)->crackLevel, level);
    EXPECT_EQ(surface->health, 80000);
    EXPECT_EQ(peers.server.players[0]->score, 0);
    EXPECT_EQ(count<CollectibleGift>(peers.client.gc->layerCollectibles), gifts + 2);
    EXPECT_EQ(count<CollectiblePowerup>(peers.client.gc->layerCollectibles), powerups + 2);
  }
  // Server and client each release the group of every crack.
  ASSERT_EQ(groups.size(), 8u);
  // A crack appends two entries, so 2 * (level - 1) picks the first of its pair. Level 3 reads
  // entry 4 and expects {6, 3}.
  for (int32_t level = 1; level <= 4; level++) EXPECT_EQ(groups[2 * (level - 1)], std::make_pair(2 * level, level));
  int powerups = count<CollectiblePowerup>(peers.client.gc->layerCollectibles);
  peers.hit(surface, shot, 10000000);
  EXPECT_TRUE(surface->bDead);
  EXPECT_EQ(peers.server.players[0]->score, 1000000);
  EXPECT_EQ(count<BossZidi>(peers.server.gc->layerEnemies), 1);
  EXPECT_EQ(count<BossZidi>(peers.client.gc->layerEnemies), 1);
  EXPECT_GE(count<CollectiblePowerup>(peers.client.gc->layerCollectibles), powerups + 4);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(BossZidiSurfaceTest, WeaponsPatrolTheirBandsAndFireStraightDown) {
  BossZidiSurface* surface = spawnSurface();
  std::vector<ZidiRaygun*> weapons = guns(surface);
  ASSERT_EQ(weapons.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    // Bands are stored as fractions of the 800 unit width; a bound of 0.25 would stand for x =
    // 200.
    EXPECT_FLOAT_EQ(weapons[i]->minX, BossZidiSurface::BANDS[i][0] * 800.0f);
    EXPECT_FLOAT_EQ(weapons[i]->maxX, BossZidiSurface::BANDS[i][1] * 800.0f);
  }
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // A return of 0 means the gun absorbed nothing: the weapons cannot be worn down separately from
  // the shell.
  EXPECT_EQ(peers.hit(weapons[0], shot, 1000), 0);
  // Close to seven seconds pass without the first gun leaving its idle state, so the watch for
  // beams starts only now.
  peers.run(6.9);
  EXPECT_EQ(weapons[0]->state, ZidiRaygun::IDLE);
  // A beam stays in the layer for many frames. Its UID is kept so that it is checked once, in the
  // frame it is first seen, while it still lies where the gun fired it.
  std::set<int32_t> beams;
  // 900 frames of 1/60 s make 15 seconds of patrol and fire.
  for (int i = 0; i < 900; i++) {
    peers.step(1.0 / 60.0);
    for (ZidiRaygun* gun : weapons) {
      float x = gun->motionController->statePosition.x;
      EXPECT_GE(x, gun->minX - 0.5f);
      EXPECT_LE(x, gun->maxX + 0.5f);
    }
    for (BasicLinkIterator it(peers.server.gc->layerEnemyShots); !it.bEnd; it.next()) {
      auto* beam = static_cast<TaperBeam*>(QovBase::fromLink(it.current));
      if (!beams.insert(beam->objectUID).second) continue;
      EXPECT_TRUE(beam->getClass()->isDerivedFrom(&TaperBeamZidi::classRecord));
      // The heading 3 * pi / 2 has cosine 0 and sine -1, which is straight down with y pointing
      // up.
      EXPECT_NEAR(beam->heading, 3.0f * BOSS_ZIDI_SURFACE_TEST_PI / 2.0f, 1e-4f);
      auto* source = static_cast<ZidiRaygun*>(beam->source.get());
      ASSERT_NE(source, nullptr);
      EXPECT_NEAR(beam->position.y, source->position.y - 120.0f, 1.0f);
    }
  }
  // Eight beams in 15 seconds is an average of two for each of the four guns.
  EXPECT_GE(beams.size(), 8u);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(BossZidiSurfaceTest, TheZidiShrinksBlushesAndSpinsWithDamage) {
  BossZidi* zidi = peers.spawn<BossZidi>([](BossZidi* z) { z->construct(); });
  BossZidi* copy = peers.clientCopy(zidi);
  peers.step(1.0 / 60.0);
  EXPECT_NEAR(copy->scale.x, 2.0f, 1e-3f);
  EXPECT_FLOAT_EQ(copy->spin, 0.0f);
  // Only the third byte changes between no damage and full damage, from FF to 00.
  EXPECT_EQ(BossZidi::zidiColour(0.0f), 0xFFFFFFFFu);
  EXPECT_EQ(BossZidi::zidiColour(1.0f), 0xFFFF00FFu);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  peers.hit(zidi, shot, 100000);
  EXPECT_FLOAT_EQ(copy->wobble, 1.0f);
  // The wobble jumps to 1 on a hit and has run out 1.1 seconds later, so the scale read next is
  // the settled one: 1.5, down from 2.0 at full health.
  peers.run(1.1);
  EXPECT_FLOAT_EQ(copy->wobble, 0.0f);
  EXPECT_NEAR(copy->scale.x, 1.5f, 1e-3f);
  // The spin is held within half a turn either way, however long it has been turning.
  EXPECT_LE(std::fabs(copy->spin), BOSS_ZIDI_SURFACE_TEST_PI + 1e-4f);
  peers.hit(zidi, shot, 1000000);
  EXPECT_EQ(peers.server.players[0]->score, 1000000);
}

// The shell is one counted enemy of its wave: spawned on set-up, killed when it bursts (the zidi
// that falls out is counted on its own).
TEST_F(BossZidiSurfaceTest, TheShellCountsAsSpawnedAndKilled) {
  // Kept as a reference, so the later checks read the live counters and not a snapshot from before
  // the spawn.
  CareerStats& stats = peers.server.gc->waveStats;
  BossZidiSurface* surface = spawnSurface();
  // The shell and each of its beam guns (which count as enemies of their own).
  const int made = 1 + static_cast<int>(guns(surface).size());
  EXPECT_EQ(stats.enemiesSpawned, made);
  EXPECT_EQ(stats.enemiesKilled, 0);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // Four cracks and the burst, one hit each.
  for (int stage = 0; stage < 5; stage++) peers.hit(surface, shot, 10000000);
  ASSERT_TRUE(surface->bDead);
  // One kill for the shell alone: its guns were added to the spawned count but are not added to
  // the killed count.
  EXPECT_EQ(stats.enemiesKilled, 1);
  EXPECT_EQ(stats.enemiesSpawned, made + count<BossZidi>(peers.server.gc->layerEnemies));
}

}  // namespace
