// The laser weapon's emitter sets and the emitters' instant beams.
#include "weapons/WeaponLaser.h"

#include "weapons/BulletLaser3.h"
#include "weapons/WeaponsFixture.h"

namespace {

using Shot = Weapon::Shot;

// Checks the laser's emitters, which are children of the weapon kept between shots, and the beams
// they send when it fires. Setting the level replaces the whole set, and firing strikes at once
// without any bullet travelling. The server decides hits and counts shots, while the client only
// needs the delivered message to draw its beams.
class WeaponLaserTest : public WeaponsFixture {
protected:
  std::vector<BulletLaser*> emitters(Peer* peer = nullptr) {
    std::vector<BulletLaser*> out;
    // The cast holds because the weapon's children here are its emitters; they come in creation
    // order, with the centre one last.
    for (QovBase* c : childrenOf(weapon(0, peer))) out.push_back(static_cast<BulletLaser*>(c));
    return out;
  }
};

TEST_F(WeaponLaserTest, EmitterSetPerFirepowerLevel) {
  struct Case {
    int level;
    const char* kinds;  // creation order: outer pair, inner pair, centre
  };
  const Case cases[] = {{-1, ""},    {0, "0"},     {3, "3"},     {4, "003"},   {7, "333"},
                        {8, "00333"}, {9, "11333"}, {10, "22333"}, {15, "22333"}, {25, "33333"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Shot set[5];
    int n = WeaponLaser::emittersFor(c.level, set);
    ASSERT_EQ(n, static_cast<int>(std::string(c.kinds).size()));
    for (int i = 0; i < n; i++) EXPECT_EQ(set[i].kind, c.kinds[i] - '0') << i;
    // Level -1 has no emitters, and n - 1 would index before the array.
    if (n) {
      EXPECT_EQ(set[n - 1].dx, 0.0f);
      EXPECT_EQ(set[n - 1].dy, 12.0f);
      EXPECT_EQ(set[n - 1].angle, 1.5707964f);
    }
  }
  Shot set[5];
  ASSERT_EQ(WeaponLaser::emittersFor(8, set), 5);
  EXPECT_EQ(set[0].dx, 20.0f);
  EXPECT_EQ(set[1].dx, -20.0f);
  EXPECT_EQ(set[2].dy, 5.0f);
  EXPECT_LT(set[0].angle, set[2].angle);  // the outer right emitter leans further right
  // The mirror case on the left: index 1 is the outer and index 3 the inner emitter.
  EXPECT_GT(set[1].angle, set[3].angle);
}

TEST_F(WeaponLaserTest, SettingTheLevelRebuildsTheEmittersWithNewUids) {
  addPlayer(2, 4);
  std::vector<BulletLaser*> first = emitters();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[2]->getClass(), &BulletLaser3::classRecord);
  // Copied before the rebuild, because the old pointers must not be read once the set has been
  // replaced.
  int32_t lastUid = first.back()->objectUID;
  // The level is unchanged, yet the set is still built anew.
  weapon()->setFirepower(4);
  std::vector<BulletLaser*> second = emitters();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_GT(second.front()->objectUID, lastUid);
  weapon()->setFirepower(-1);
  EXPECT_TRUE(emitters().empty());
}

TEST_F(WeaponLaserTest, BeamHitsOnlyTheNearestCircleWithinOneScreenHeight) {
  addPlayer(2, 0, Vec3(0.0f, -250.0f, 0.0f));  // one emitter 12 ahead: origin (0, -238)
  // Added before the nearer target, so picking the first circle in the list instead of the nearest
  // would fail.
  DamageTarget* far = addTarget(0.0f, 100.0f, 10.0f, *server);
  DamageTarget* near = addTarget(2.0f, 0.0f, 10.0f, *server);
  DamageTarget* aside = addTarget(40.0f, 0.0f, 10.0f, *server);
  weapon()->fire();
  EXPECT_TRUE(far->hits.empty());
  EXPECT_TRUE(aside->hits.empty());
  ASSERT_EQ(near->hits.size(), 1u);
  EXPECT_EQ(near->hits[0].amount, 100);
  EXPECT_EQ(near->hits[0].kindMask, 2u);
  EXPECT_NEAR(near->hits[0].x, 0.0f, 1e-4f);
  EXPECT_LT(near->hits[0].y, 0.0f);   // on the near edge
  // The beam at x = 0 passes 2 beside the circle's centre and enters it at y = -sqrt(100 - 4),
  // about -9.8.
  EXPECT_GT(near->hits[0].y, -10.5f);
  EXPECT_EQ(server->gc->waveStats.shotsFired, 1);
  EXPECT_FLOAT_EQ(ship()->recoilStrength, -8.0f);

  // Beyond one screen height (600) from the origin nothing is hit.
  near->bInactive = true;
  // Its near edge is at y = 370, which is 608 from the origin at -238. The two earlier targets are
  // made inactive so that neither stops the beam first.
  DamageTarget* beyond = addTarget(0.0f, 380.0f, 10.0f, *server);
  far->bInactive = true;
  weapon()->fire();
  EXPECT_TRUE(beyond->hits.empty());
  EXPECT_EQ(near->hits.size(), 1u);
}

TEST_F(WeaponLaserTest, BeamsLeaveFromTheShipsCurrentPlaceAndClientsDrawThem) {
  addClient();
  addPlayer(2, 8, Vec3(0.0f, -250.0f, 0.0f));
  // No tick runs between this move and the shot, so firing itself has to bring the emitters to the
  // ship's new place.
  onEveryPeer([&](Peer& peer) { ship(0, &peer)->Renderable::setPosition(100.0f, -200.0f, 0.0f); });
  // In the outer right beam only, once the emitters stand around the ship's new place.
  DamageTarget* t = nullptr;
  onEveryPeer([&](Peer& peer) {
    // The outer right emitter stands near x = 120 and leans right, so its beam drifts towards 140
    // on the way up.
    DamageTarget* made = addTarget(140.0f, 100.0f, 10.0f, peer);
    if (&peer == server.get()) t = made;
  });
  server->role->outgoingPacket.clear();
  weapon()->fire();
  deliver();
  ASSERT_EQ(t->hits.size(), 1u);
  // Each of the five emitters counts as a shot, although only one beam hit.
  EXPECT_EQ(server->gc->waveStats.shotsFired, 5);
  EXPECT_EQ(server->gc->layerBeams->firstChild, nullptr);
  EXPECT_EQ(childrenOf(client->gc->layerBeams).size(), 5u);
}

}  // namespace
