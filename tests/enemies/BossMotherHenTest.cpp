// The mother hen: nine crack stages, growing rings of bolts, the burst.
#include "enemies/BossMotherHen.h"

#include "enemies/BossFixture.h"
#include "enemies/PurpleBolts.h"

namespace {

struct Launch {
  float x, y, angle, speed;
};
// Shared by both peers, since the launch hook is static: the server's bolts come first, then the
// client's once the call is delivered. It outlives a single test, so the fixture empties it.
std::vector<Launch> launches;

class BossMotherHenTest : public BossFixture {
public:
  BossMotherHenTest() {
    launches.clear();
    // Records each bolt instead of creating it. The hook is static, so the destructor must put the
    // default back or later tests would fire into this list.
    PurpleBolts::launch = [](float x, float y, float, float angle, float speed) {
      launches.push_back({x, y, angle, speed});
    };
  }
  ~BossMotherHenTest() override { PurpleBolts::launch = &PurpleBolts::launchDefault; }
  BossMotherHen* spawnHen() {
    return peers.spawn<BossMotherHen>([](BossMotherHen* h) { h->construct(); });
  }
};

TEST_F(BossMotherHenTest, StagesSetHealthOverlayAndRingSize) {
  BossMotherHen* hen = spawnHen();
  for (int32_t stage = 0; stage <= 8; stage++) {
    SCOPED_TRACE(testing::Message() << "stage " << stage);
    // Stage 0 is left as spawned, which also checks the state of a fresh hen.
    if (stage > 0) {
      peers.onServer([&] { hen->setCrackStage(stage); });
      peers.deliver();
    }
    for (BossMotherHen* copy : {hen, peers.clientCopy(hen)}) {
      EXPECT_EQ(copy->health, 1000 * stage + 500);
      // The overlay gains 32 of alpha per stage; at stage 8 that would be 256, which does not fit
      // in a byte, so 255 is expected.
      EXPECT_EQ(static_cast<uint32_t>(copy->crackOverlay.color) >> 24, stage == 8 ? 255u : 32u * stage);
    }
    launches.clear();
    peers.onServer([&] { hen->attack(5.0f, 6.0f, 0.0f, 0); });
    peers.deliver();
    // The server and the client each launch the ring.
    ASSERT_EQ(launches.size(), 2u * (stage + 1));
    // A ring has stage + 1 bolts spread evenly over the circle, so stage 3 gives four bolts a
    // quarter turn apart. Angles are measured from the first bolt, whose own direction is not
    // fixed here.
    for (int32_t i = 1; i <= stage; i++)
      EXPECT_NEAR(launches[i].angle - launches[0].angle, 2.0f * 3.14159265f * i / (stage + 1), 1e-4f);
    for (int32_t i = 0; i <= stage; i++) EXPECT_FLOAT_EQ(launches[i].angle, launches[stage + 1 + i].angle);
    EXPECT_FLOAT_EQ(launches[0].speed, 256.0f);
  }
}

TEST_F(BossMotherHenTest, NineLossesOfHealthBurstItOnce) {
  BossMotherHen* hen = spawnHen();
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  // Eight hits move the hen from stage 0 to 8 without paying; the ninth bursts it.
  for (int i = 0; i < 8; i++) {
    peers.hit(hen, shot, 1000000);
    EXPECT_EQ(peers.server.players[0]->score, 0);
    EXPECT_FALSE(hen->bDead);
  }
  EXPECT_EQ(peers.clientCopy(hen)->crackStage, 8);
  // Counted before the last hit, so that only the burst's own effect is measured.
  int effects = EnemyPeers::countChildren(peers.client.gc->layerEffects);
  peers.hit(hen, shot, 1000000);
  EXPECT_TRUE(hen->bDead);
  EXPECT_EQ(peers.server.players[0]->score, 50000);
  EXPECT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEffects), effects + 1);
}

TEST_F(BossMotherHenTest, AReceivedStageShowsItsCracksAtOnce) {
  BossMotherHen* hen = spawnHen();
  peers.onServer([&] { hen->setCrackStage(5); });
  peers.deliver();
  BossMotherHen* copy = peers.clientCopy(hen);
  // Puts the client's copy out of date, so alpha 160 (32 * 5) can only come from the received
  // stage.
  copy->crackStage = 0;
  copy->updateCracks();
  Packet out(Packet::MODE_SKIP1);
  peers.onServer([&] { hen->netReplicate(out); });
  std::unique_ptr<Packet> in(readerOf(contentOf(out)));
  peers.as(peers.client.role, [&] {
    copy->netReplicate(*in);
    copy->netPostReplicate();
  });
  EXPECT_EQ(static_cast<uint32_t>(copy->crackOverlay.color) >> 24, 160u);
}

}  // namespace
