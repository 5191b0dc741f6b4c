// The gatling weapon's alternating, wobbling streams and their client-side flash.
#include "weapons/WeaponGatling.h"

#include "effects/MuzzleFlash.h"
#include "weapons/BulletGatling2.h"
#include "weapons/BulletGatling3.h"
#include "weapons/WeaponsFixture.h"

namespace {

using Shot = Weapon::Shot;

// Checks where the gatling's shots start, which kinds each level uses and what the two peers do
// with a volley. The offsets depend on two values derived from the shot counter: a side that flips
// between -1 and +1, and the slower sweep index running -1, 0, 1, 0. The last test fires on the
// server and delivers the packet, so the client's bullets and flash come from the message alone.
class WeaponGatlingTest : public WeaponsFixture {
protected:
  // The offsets of the volley of `level` at shot `counter`.
  static std::vector<float> offsets(int level, int counter) {
    Shot shots[5];
    // Even counters give side -1 and odd ones +1, as 2 * 0 - 1 and 2 * 1 - 1.
    int n = WeaponGatling::volleyFor(level, 2 * (counter % 2) - 1, Weapon::sweepIndex(counter), shots);
    std::vector<float> out;
    for (int i = 0; i < n; i++) out.push_back(shots[i].dx);
    return out;
  }
};

TEST_F(WeaponGatlingTest, OffsetsAlternateAndWobble) {
  struct Case {
    int level, counter;
    std::vector<float> dx;
  };
  // The side moves pairs in and out by 2: the inner pair lies at 8 or 12, the outer at 16 or 20.
  // The centre shot follows the sweep at twice its index, so counter 2 puts it at 2.
  const Case cases[] = {
      {0, 0, {-10}}, {0, 1, {10}}, {0, 2, {-10}},
      {1, 0, {-8, 8}}, {1, 1, {-12, 12}},
      {2, 0, {-2, -8, 8}}, {2, 1, {0, -12, 12}}, {2, 2, {2, -8, 8}}, {2, 3, {0, -12, 12}},
      {3, 0, {-8, 8, -16, 16}}, {3, 1, {-12, 12, -20, 20}},
      {20, 2, {-8, 8, -16, 16, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(offsets(c.level, c.counter), c.dx) << c.level << "/" << c.counter;
}

TEST_F(WeaponGatlingTest, KindsPerLevel) {
  struct Case {
    int level;
    const char* kinds;
    int damage;
  };
  const Case cases[] = {{-1, "", 0},      {0, "0", 50},      {1, "00", 100},    {2, "000", 150},
                        {3, "0000", 200},  {4, "1000", 225},  {5, "1100", 250},  {6, "1110", 275},
                        {7, "1111", 300},  {8, "2111", 350},  {9, "2211", 400},  {10, "2222", 500},
                        {19, "2222", 500}, {20, "22222", 625}};
  // Indexed by kind; "2111" gives 125 + 3 * 75 = 350.
  const int damage[] = {50, 75, 125};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Shot shots[5];
    int n = WeaponGatling::volleyFor(c.level, -1, -1, shots);
    ASSERT_EQ(n, static_cast<int>(std::string(c.kinds).size()));
    int sum = 0;
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(shots[i].kind, c.kinds[i] - '0') << i;
      sum += damage[shots[i].kind];
    }
    EXPECT_EQ(sum, c.damage);
  }
}

TEST_F(WeaponGatlingTest, ClientsAloneShowTheFlashAndBothBuildTheBullets) {
  addClient();
  addPlayer(3, 20);
  // Drops what adding the player queued, so that deliver carries just the shot.
  server->role->outgoingPacket.clear();
  weapon()->fire();
  deliver();
  for (Peer* peer : {server.get(), client.get()}) {
    std::vector<QovBase*> shots = childrenOf(peer->gc->layerPlayerShots);
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[4]->getClass(), &BulletGatling3::classRecord);
    auto* b = static_cast<EnergyBullet*>(shots[0]);
    EXPECT_FLOAT_EQ(b->speed, 1000.0f);
    EXPECT_TRUE(b->bPlayerShot);
    // Each peer advances its own counter; if they drifted apart, the next volley would leave from
    // different sides.
    EXPECT_EQ(static_cast<WeaponGatling*>(weapon(0, peer))->shotCounter, 1);
  }
  EXPECT_EQ(server->gc->layerBeams->firstChild, nullptr);
  std::vector<QovBase*> flashes = childrenOf(client->gc->layerBeams);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_NE(dynamic_cast<MuzzleFlash*>(flashes[0]), nullptr);
}

}  // namespace
