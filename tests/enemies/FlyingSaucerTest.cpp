// Flying saucers: the four size classes, bursts by planet, zigzag shots straight down, the
// disc's frames and the one engine hum, all on the client only.
#include "enemies/FlyingSaucer.h"

#include <set>

#include "enemies/WaveEnemyFixture.h"
#include "weapons/BulletZigZag.h"

namespace {

class FlyingSaucerTest : public WaveEnemyFixture {
public:
  FlyingSaucer* spawnSaucer(int32_t kind) {
    return peers.spawn<FlyingSaucer>([&](FlyingSaucer* s) { s->construct(kind); });
  }
};

TEST_F(FlyingSaucerTest, KindAndPlanetSetHealthSizePointsAndBursts) {
  // Health fits 100 * (kind + 1) plus 100 for each planet past the first: kind 2 on planet 5 gives
  // 300 + 400 = 700. Radius is 18 * scale, and points are 3000 + 1000 * kind. In these rows the
  // burst is one up to planet 4, two at 5 and 9, and three at 12.
  struct Case {
    int32_t kind;
    int planet;
    int32_t health;
    float radius;
    float scale;
    int32_t points;
    int32_t burst;
  };
  for (Case c : {Case{0, 0, 100, 9.0f, 0.5f, 3000, 1}, Case{1, 1, 200, 13.5f, 0.75f, 4000, 1},
                 Case{2, 5, 700, 18.0f, 1.0f, 5000, 2}, Case{3, 0, 400, 27.0f, 1.5f, 6000, 1},
                 Case{3, 4, 700, 27.0f, 1.5f, 6000, 1}, Case{3, 9, 1200, 27.0f, 1.5f, 6000, 2},
                 Case{3, 12, 1500, 27.0f, 1.5f, 6000, 3}}) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " planet " << c.planet);
    peers.setGame(c.planet, 0);
    FlyingSaucer* saucer = spawnSaucer(c.kind);
    // Size, points and burst are checked on the client as well, since its copy has to be set up
    // the same way.
    for (FlyingSaucer* copy : {saucer, peers.clientCopy(saucer)}) {
      EXPECT_EQ(copy->kind, c.kind);
      EXPECT_EQ(copy->health, c.health);
      ASSERT_NE(copy->firstCircle(), nullptr);
      EXPECT_FLOAT_EQ(copy->firstCircle()->radius, c.radius);
      EXPECT_FLOAT_EQ(copy->scale.x, c.scale);
      EXPECT_EQ(copy->points, c.points);
      EXPECT_EQ(copy->burstLength, c.burst);
      EXPECT_DOUBLE_EQ(copy->burstGap, 0.25);
    }
  }
}

TEST_F(FlyingSaucerTest, BurstsOfZigZagsFallStraightDownOnEveryPeer) {
  // Planet 12 is what gives bursts of three; on planet 1 this kind fires single shots.
  peers.setGame(12, 0);
  FlyingSaucer* saucer = spawnSaucer(1);
  placeAt(saucer, 30.0f, 200.0f);
  // A burst of three, 0.25 s apart, once a second.
  std::vector<double> shotTimes;
  std::set<int32_t> seen;
  BulletZigZag* zap = nullptr;
  for (int i = 0; i < 150; i++) {
    peers.step(1.0 / 60.0);
    size_t before = seen.size();
    noteChildren(peers.server.gc->layerEnemyShots, seen);
    // The set of UIDs grows only in a frame with a new shot, so that frame's time is the time of
    // the shot.
    if (seen.size() > before) shotTimes.push_back(peers.time);
    if (!zap && !seen.empty()) zap = static_cast<BulletZigZag*>(childrenOf(peers.server.gc->layerEnemyShots)[0]);
  }
  ASSERT_GE(shotTimes.size(), 3u);
  EXPECT_NEAR(shotTimes[1] - shotTimes[0], 0.25, 0.02);
  EXPECT_NEAR(shotTimes[2] - shotTimes[1], 0.25, 0.02);
  // The run lasts 150 / 60 = 2.5 s, which may end before the second burst starts, so the pause is
  // checked only if a fourth shot came.
  if (shotTimes.size() > 3) {
    EXPECT_NEAR(shotTimes[3] - shotTimes[2], 1.0, 0.02);
  }
  ASSERT_NE(zap, nullptr);
  ASSERT_TRUE(zap->getClass()->isDerivedFrom(&BulletZigZag::classRecord));
  EXPECT_FLOAT_EQ(zap->speed, 256.0f);
  EXPECT_NEAR(zap->headingDir.x, 0.0f, 1e-6f);
  // The heading has length one, so (0, -1) is straight down and speed alone gives the rate of
  // fall.
  EXPECT_NEAR(zap->headingDir.y, -1.0f, 1e-6f);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

TEST_F(FlyingSaucerTest, TheDiscShowsAllButItsLastFrameOnTheClientOnly) {
  FlyingSaucer* saucer = spawnSaucer(2);
  FlyingSaucer* copy = peers.clientCopy(saucer);
  auto* sheet = static_cast<Texture*>(qov->resourceManager->find("flyingSaucer"));
  // A set drops repeats, so two seconds of looping animation come down to the distinct frames
  // shown.
  std::set<Skin*> shown;
  for (int i = 0; i < 120; i++) {
    peers.step(1.0 / 60.0);
    shown.insert(copy->pSkin);
    EXPECT_EQ(saucer->pSkin, nullptr);
  }
  // Stops one short of the end, leaving out the sheet's last frame. Comparing whole sets fails
  // both when a frame is missing and when the last one appears.
  std::set<Skin*> expected(sheet->frames.begin(), sheet->frames.end() - 1);
  EXPECT_EQ(shown, expected);
}

TEST_F(FlyingSaucerTest, HumsOnceWhenItFirstComesIntoView) {
  FlyingSaucer* saucer = spawnSaucer(0);
  FlyingSaucer* copy = peers.clientCopy(saucer);
  // The saucer starts far above the view, so the hum has to stay pending until it is moved to the
  // centre.
  placeAt(saucer, 0.0f, 900.0f);
  peers.run(0.1);
  EXPECT_TRUE(copy->bEngineSoundPending);
  placeAt(saucer, 0.0f, 0.0f);
  peers.run(0.1);
  EXPECT_FALSE(copy->bEngineSoundPending);
  EXPECT_TRUE(saucer->bEngineSoundPending);  // the serving side never hums
}

TEST_F(FlyingSaucerTest, DiesInSparksForItsPoints) {
  peers.setGame(0, 2);
  FlyingSaucer* saucer = spawnSaucer(3);
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // Far more than the 400 health of kind 3 on planet 0, even after difficulty 2 cuts the damage to
  // a third.
  peers.hit(saucer, shot, 100000);
  EXPECT_TRUE(saucer->bDead);
  // Difficulty 2 multiplies points by 9, so the kill brings 54000.
  EXPECT_EQ(peers.server.players[0]->score, 6000 * 9);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), 1);
  // The sparks exist on the client alone, so the server's effects layer stays empty.
  EXPECT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEffects), 0);
}

}  // namespace
