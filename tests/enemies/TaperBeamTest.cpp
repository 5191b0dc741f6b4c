// Tapered beams: opening, burning and closing, cone damage, the projector's end.
#include "weapons/TaperBeam.h"

#include "enemies/BossFixture.h"
#include "weapons/TaperBeamGreen.h"

namespace {

constexpr float TAPER_BEAM_TEST_PI = 3.14159265f;

TEST(TaperBeamSpreadTest, OpensBurnsAndCloses) {
  struct Case {
    // The beam opens up to progress 0.25, stays fully open to 0.75 and then closes. Half way
    // through opening (0.125) the spread is already 0.75, and half way through closing (0.875) it
    // is down to 0.25. Both ends of the burning range are inclusive, while 0.2499 is almost fully
    // open and still does not burn.
    float progress, spread;
    bool burning;
  } cases[] = {{0.0f, 0.0f, false},    {0.125f, 0.75f, false}, {0.2499f, 1.0f, false}, {0.25f, 1.0f, true},
               {0.5f, 1.0f, true},     {0.75f, 1.0f, true},    {0.875f, 0.25f, false}, {1.0f, 0.0f, false}};
  for (const Case& c : cases) {
    EXPECT_NEAR(TaperBeam::spreadAt(c.progress, 1.0f), c.spread, 1e-3f) << c.progress;
    EXPECT_EQ(TaperBeam::isBurning(c.progress), c.burning) << c.progress;
  }
}

class TaperBeamTest : public BossFixture {
public:
  // A beam from (0, 0) along +x projected by a test object.
  TaperBeam* beamFrom(QovBase* projector, double rate) {
    TaperBeam* beam = nullptr;
    // The beam is registered before it is constructed and joins the shot layer last. The later
    // deliver() hands the queued traffic to the client, and the returned pointer is the serving
    // side's object.
    peers.onServer([&] {
      beam = new TaperBeamGreen();
      peers.server.role->registerObject(beam, 0);
      beam->construct(projector, 0.0f, 0.0f, 0.0f, 0.0f, TAPER_BEAM_TEST_PI / 8.0f, rate);
      beam->rpc_netPostReplicate();
      beam->rpc_netPostSpawn();
      peers.server.gc->layerEnemyShots->rpc_addChild(beam);
    });
    peers.deliver();
    return beam;
  }
};

TEST_F(TaperBeamTest, HurtsAShipInTheConeOnlyWhileBurning) {
  TestShot* projector = peers.shotOwnedBy(nullptr);
  // Seen from the origin this ship lies about 2 degrees off the beam's axis and the other about
  // 34, against a spread of π/8, or 22.5 degrees.
  BossTargetShip* inside = shipAt(300.0f, 10.0f, 10.0f);
  BossTargetShip* outside = shipAt(300.0f, 200.0f, 10.0f);
  TaperBeam* beam = beamFrom(projector, 1.0);
  // The id is copied while the beam exists, since the pointer must not be read once the beam has
  // ended.
  int32_t uid = beam->objectUID;
  peers.run(0.2);
  EXPECT_EQ(inside->damageTaken, 0);
  peers.run(0.5);
  int32_t burnt = inside->damageTaken;
  // At rate 1.0 progress equals seconds, so burning starts at 0.25 s and has gone on for about
  // 0.45 s here. It stops at 0.75 s, which is why the next check allows only 4 more points.
  EXPECT_GE(burnt, 25);
  EXPECT_LE(burnt, 32);
  EXPECT_EQ(outside->damageTaken, 0);
  peers.run(0.2);
  EXPECT_LE(inside->damageTaken, burnt + 4);
  EXPECT_EQ(peers.clientCopy(inside)->damageTaken, inside->damageTaken);
  peers.run(0.2);
  EXPECT_TRUE(peers.gone(uid));
}

TEST_F(TaperBeamTest, EndsWithItsProjector) {
  TestShot* projector = peers.shotOwnedBy(nullptr);
  // A rate of 0.1 would keep the beam going for about 10 s, so its end a few steps later can only
  // come from the projector.
  TaperBeam* beam = beamFrom(projector, 0.1);
  int32_t uid = beam->objectUID;
  peers.step(1.0 / 60.0);
  ASSERT_FALSE(peers.gone(uid));
  peers.onServer([&] { projector->destroy(); });
  peers.deliver();
  peers.step(1.0 / 60.0);
  peers.step(1.0 / 60.0);
  EXPECT_TRUE(peers.gone(uid));
}

}  // namespace
