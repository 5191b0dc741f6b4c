// The clothed didozid boss: layers of clothing as extra lives, the outfit per level, egg rings.
#include "enemies/BossClothes.h"

#include "effects/BentQuad.h"
#include "enemies/BossClothes1.h"
#include "enemies/BossClothes3.h"
#include "enemies/BossFixture.h"
#include "enemies/Egg.h"

namespace {

class BossClothesTest : public BossFixture {
public:
  template <class T>
  T* spawnBoss() {
    return peers.spawn<T>([](T* b) { b->construct(); });
  }
};

// One boss is taken up through the levels, so each row also shows that garments from the row
// before are removed. Outer layers uncover inner ones: the underwear appears once the pants are
// gone at level 7, the shirt once the coat is gone at level 8. Levels 2, 4 and 6 are left out, so
// a row may differ from the one above by two pieces.
TEST_F(BossClothesTest, EachLevelShowsItsOutfit) {
  // scarf, cap, pants, coat, shirt, underwear, undershirt shown; wing2, wing1, foot2, foot1 dressed.
  struct Case {
    int32_t level;
    bool scarf, cap, pants, coat, shirt, underwear, undershirt;
    bool glove2, glove1, boot2, boot1;
  } cases[] = {
      {0, true, true, true, true, false, false, false, true, true, true, true},
      {1, true, true, true, true, false, false, false, false, true, true, true},
      {3, false, true, true, true, false, false, false, false, false, true, true},
      {5, false, true, true, true, false, false, false, false, false, false, false},
      {7, false, false, false, true, false, true, false, false, false, false, false},
      {8, false, false, false, false, true, true, false, false, false, false, false},
      {9, false, false, false, false, false, true, true, false, false, false, false},
      {10, false, false, false, false, false, false, true, false, false, false, false},
      {11, false, false, false, false, false, false, false, false, false, false, false},
  };
  BossClothes* boss = spawnBoss<BossClothes3>();
  Quad* gloves = static_cast<Quad*>(qov->resourceManager->find("bossClothesGloves:0"));
  Skin* boots = static_cast<Skin*>(qov->resourceManager->find("bossClothesBoots:0"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    peers.onServer([&] { boss->setClothesLevel(c.level); });
    peers.deliver();
    for (BossClothes* copy : {boss, peers.clientCopy(boss)}) {
      EXPECT_EQ(!copy->scarf.bHidden, c.scarf);
      EXPECT_EQ(!copy->cap.bHidden, c.cap);
      EXPECT_EQ(!copy->pants.bHidden, c.pants);
      EXPECT_EQ(!copy->coat.bHidden, c.coat);
      EXPECT_EQ(!copy->shirt.bHidden, c.shirt);
      EXPECT_EQ(!copy->underwear.bHidden, c.underwear);
      EXPECT_EQ(!copy->undershirt.bHidden, c.undershirt);
      // Gloves are recognised by the texture behind the wing's skin, boots by the skin object
      // itself.
      EXPECT_EQ(copy->wingSkin(copy->wing2)->texture == gloves->texture, c.glove2);
      EXPECT_EQ(copy->wingSkin(copy->wing1)->texture == gloves->texture, c.glove1);
      EXPECT_EQ(copy->foot2.pSkin == boots, c.boot2);
      EXPECT_EQ(copy->foot1.pSkin == boots, c.boot1);
      // Each level brings its own full health: level 0 has 1000 and level 11 has 34000.
      EXPECT_EQ(copy->health, 3000 * c.level + 1000);
    }
  }
}

// Sends the boss as a whole object instead of as a level call. The client's copy is first put back
// to level 0 and redrawn, so the outfit seen at the end can only come from the packet read here.
TEST_F(BossClothesTest, ANewPeerSeesTheReceivedOutfitAtOnce) {
  BossClothes* boss = spawnBoss<BossClothes3>();
  peers.onServer([&] { boss->setClothesLevel(8); });
  peers.deliver();
  BossClothes* copy = peers.clientCopy(boss);
  copy->clothesLevel = 0;
  copy->updateClothes();
  ASSERT_TRUE(copy->shirt.bHidden);
  peers.onServer([&] { boss->rpc_netPostSpawn(); });
  Packet out(Packet::MODE_SKIP1);
  peers.onServer([&] { boss->netReplicate(out); });
  std::unique_ptr<Packet> in(readerOf(contentOf(out)));
  peers.as(peers.client.role, [&] {
    copy->netReplicate(*in);
    // Reading the packet brings in the level; this follow-up step is what must bring the garments
    // into line with it.
    copy->netPostReplicate();
  });
  // Drops whatever the server queued meanwhile, so that it cannot reach the client as a separate
  // call.
  peers.server.role->outgoingPacket.clear();
  EXPECT_FALSE(in->hasError());
  EXPECT_EQ(copy->clothesLevel, 8);
  EXPECT_FALSE(copy->shirt.bHidden);
  EXPECT_FALSE(copy->underwear.bHidden);
  EXPECT_TRUE(copy->coat.bHidden);
  EXPECT_TRUE(copy->pants.bHidden);
  EXPECT_TRUE(copy->undershirt.bHidden);
}

// Each hit is far larger than any layer's health, yet takes off just one layer: the surplus is not
// carried over to the next. The score is checked before each hit, so it must stay 0 until the one
// at level 7, which kills the boss and pays the full 75000.
TEST_F(BossClothesTest, EveryLayerBeforeTheLastCostsHealthButPaysNothing) {
  BossClothes* boss = spawnBoss<BossClothes1>();
  TestShot* shot = peers.shotOwnedBy(peers.server.players[0]);
  int32_t total = 0;
  for (int32_t level = 0; level <= 7; level++) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    EXPECT_EQ(boss->health, 2000 * level + 1000);
    total += boss->health;
    EXPECT_EQ(peers.server.players[0]->score, 0);
    peers.hit(boss, shot, 1000000);
    // The last hit kills instead of undressing, so the level stays at 7.
    EXPECT_EQ(peers.clientCopy(boss)->clothesLevel, std::min(level + 1, 7));
  }
  // The sum of 2000 * level + 1000 over levels 0 to 7 is 2000 * 28 + 8000.
  EXPECT_EQ(total, 64000);
  EXPECT_EQ(peers.server.players[0]->score, 75000);
  EXPECT_EQ(peers.client.players[0]->score, 75000);
  EXPECT_TRUE(boss->bDead);
}

TEST_F(BossClothesTest, AShotIsARingOfTenEggsFromTheCentre) {
  BossClothes* boss = spawnBoss<BossClothes1>();
  // Only the server attacks; the client's ten eggs must come from what is delivered to it, and
  // both object trees must then read the same.
  peers.onServer([&] { boss->attack(20.0f, 80.0f, 0.0f, 0); });
  peers.deliver();
  ASSERT_EQ(EnemyPeers::countChildren(peers.server.gc->layerEnemyShots), 10);
  ASSERT_EQ(EnemyPeers::countChildren(peers.client.gc->layerEnemyShots), 10);
  EXPECT_EQ(EnemyPeers::describe(peers.server.role), EnemyPeers::describe(peers.client.role));
}

}  // namespace
