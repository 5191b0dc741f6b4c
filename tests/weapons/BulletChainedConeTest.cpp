// The chained emitter's debug drawing: with debug level bit 0x100 a client draws the search
// cone from the emitter's world origin, 400 units long, opening searchAngle round aimAngle;
// without the bit, or on the serving side, nothing of it is drawn.
#include <cmath>

#include "weapons/BulletChained.h"
#include "weapons/WeaponsFixture.h"

namespace {

class BulletChainedConeTest : public WeaponsFixture {
protected:
  void SetUp() override {
    WeaponsFixture::SetUp();
    addClient();
    addPlayer(4, 0, Vec3(0.0f, -200.0f, 0.0f));  // one lightning emitter on every peer
    setPixelCamera(engine);
  }
  void TearDown() override {
    qov->debugLevel = 0;
    WeaponsFixture::TearDown();
  }
  BulletChained* emitterOf(Peer& peer) {
    return static_cast<BulletChained*>(QovBase::fromLink(weapon(0, &peer)->firstChild));
  }

  // The back buffer after rendering the emitter of `peer` alone over black.
  std::vector<uint32_t> drawEmitter(Peer& peer, int debugLevel) {
    qov->debugLevel = debugLevel;
    peer.activate();
    engine.device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    emitterOf(peer)->render();
    server->activate();
    return engine.grab();
  }
  // Whether the pixel under the world point at `distance` from the origin along `angle` is lit.
  bool litAt(const std::vector<uint32_t>& pixels, const Vec3& origin, float angle, float distance) {
    const int x = int(std::lround(engine.width() / 2 + origin.x + distance * std::cos(angle)));
    const int y = int(std::lround(engine.height() / 2 - (origin.y + distance * std::sin(angle))));
    if (x < 0 || y < 0 || x >= engine.width() || y >= engine.height()) return false;
    return (pixels[size_t(y) * engine.width() + x] & 0x00FFFFFFu) != 0;
  }
};

TEST_F(BulletChainedConeTest, DebugBitDrawsTheSearchConeOnClients) {
  BulletChained* mine = emitterOf(*client);
  client->activate();
  const Vec3 origin = mine->worldOrigin();
  server->activate();
  const float aim = mine->aimAngle, half = mine->searchAngle / 2;
  ASSERT_GT(half, 0.0f);

  const std::vector<uint32_t> cone = drawEmitter(*client, 0x100);
  for (float d : {40.0f, 200.0f, 380.0f}) {
    EXPECT_TRUE(litAt(cone, origin, aim, d)) << "along the aim at " << d;
    EXPECT_TRUE(litAt(cone, origin, aim + half * 0.8f, d)) << "inside the left edge at " << d;
    EXPECT_TRUE(litAt(cone, origin, aim - half * 0.8f, d)) << "inside the right edge at " << d;
    EXPECT_FALSE(litAt(cone, origin, aim + half * 1.5f, d)) << "outside the cone at " << d;
    EXPECT_FALSE(litAt(cone, origin, aim - half * 1.5f, d)) << "outside the cone at " << d;
  }
  EXPECT_FALSE(litAt(cone, origin, aim, 430.0f)) << "the cone ends 400 units away";
  // Translucent: the far end is brighter than the apex, neither is opaque.
  const int farX = engine.width() / 2 + int(origin.x + 380.0f * std::cos(aim));
  const int farY = engine.height() / 2 - int(origin.y + 380.0f * std::sin(aim));
  const uint32_t far = cone[size_t(farY) * engine.width() + farX];
  EXPECT_GT((far >> 8) & 0xFF, 0x20u);
  EXPECT_LT((far >> 8) & 0xFF, 0x50u);

  for (int level : {0, 0x200}) {
    const std::vector<uint32_t> none = drawEmitter(*client, level);
    EXPECT_FALSE(litAt(none, origin, aim, 200.0f)) << "debug level " << level;
  }
  EXPECT_FALSE(litAt(drawEmitter(*server, 0x100), origin, aim, 200.0f)) << "the serving side draws no cone";
}

}  // namespace
