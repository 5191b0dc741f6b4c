// The neutron weapon's volley per firepower level and its fire routine.
#include "weapons/WeaponNeutron.h"

#include <string>

#include "weapons/BulletNeutron1.h"
#include "weapons/BulletNeutron2.h"
#include "weapons/WeaponsFixture.h"

namespace {

using Shot = Weapon::Shot;

// Checks the neutron weapon's shot table, then the bullets that firing really creates, and last
// how a single bullet flies and hits. The table gives kind, offset and angle for each shot; firing
// adds the offsets to the ship's position and picks the bullet class from the kind. Creation order
// matters throughout, since shots are compared by index and their uids must rise in that order.
class WeaponNeutronTest : public WeaponsFixture {};

TEST_F(WeaponNeutronTest, VolleyPerFirepowerLevel) {
  struct Case {
    int level;
    const char* kinds;               // kind of each shot in creation order
    std::vector<float> dx, dy;       // offsets in creation order
  };
  // With an odd count the centre shot comes first, followed by pairs with the right one leading.
  // Level 2 has no centre shot. From level 8 an outer pair joins and the centre moves 5 ahead; at
  // level 25 that pair widens from 24 to 26.
  const Case cases[] = {
      {-1, "", {}, {}},
      {0, "0", {0}, {0}},
      {1, "1", {0}, {0}},
      {2, "00", {10, -10}, {-5, -5}},
      {3, "100", {0, 14, -14}, {0, -5, -5}},
      {4, "011", {0, 14, -14}, {0, -5, -5}},
      {6, "211", {0, 14, -14}, {0, -5, -5}},
      {7, "122", {0, 14, -14}, {0, -5, -5}},
      {8, "21100", {0, 14, -14, 24, -24}, {5, -5, -5, -10, -10}},
      {9, "21111", {0, 14, -14, 24, -24}, {5, -5, -5, -10, -10}},
      {15, "22211", {0, 14, -14, 24, -24}, {5, -5, -5, -10, -10}},
      {25, "22222", {0, 14, -14, 26, -26}, {5, -5, -5, -10, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Shot shots[5];
    int n = WeaponNeutron::volleyFor(c.level, shots);
    // Fatal on a mismatch, because the loop below uses n to index the expected kinds and offsets.
    ASSERT_EQ(n, static_cast<int>(std::string(c.kinds).size()));
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(shots[i].kind, c.kinds[i] - '0') << i;
      EXPECT_EQ(shots[i].dx, c.dx[i]) << i;
      EXPECT_EQ(shots[i].dy, c.dy[i]) << i;
      EXPECT_EQ(shots[i].angle, 1.5707964f) << i;
    }
  }
}

TEST_F(WeaponNeutronTest, FireReleasesTheKindsAtTheShipAndRecoils) {
  addPlayer(1, 8, Vec3(40.0f, -200.0f, 0.0f));
  weapon()->local_fire(40.0f, -200.0f, 0.0f);
  std::vector<QovBase*> shots = childrenOf(server->gc->layerPlayerShots);
  ASSERT_EQ(shots.size(), 5u);
  // Level 8 is "21100" in the table, so the strongest bullet is in the centre and the weakest are
  // outermost.
  RuntimeClass* kinds[] = {&BulletNeutron2::classRecord, &BulletNeutron1::classRecord, &BulletNeutron1::classRecord,
                           &BulletNeutron::classRecord, &BulletNeutron::classRecord};
  const float dx[] = {0, 14, -14, 24, -24};
  for (size_t i = 0; i < shots.size(); i++) {
    auto* b = static_cast<BulletNeutron*>(shots[i]);
    EXPECT_EQ(b->getClass(), kinds[i]) << i;
    EXPECT_FLOAT_EQ(b->position.x, 40.0f + dx[i]) << i;
    EXPECT_EQ(b->owner.get(), player()) << i;
    // The first shot has no predecessor to compare with.
    if (i > 0) {
      EXPECT_GT(b->objectUID, shots[i - 1]->objectUID) << i;
    }
  }
  EXPECT_EQ(server->gc->waveStats.shotsFired, 5);
  // One recoil for the whole volley, not one for each of the five shots.
  EXPECT_FLOAT_EQ(ship()->recoilStrength, -16.0f);
}

TEST_F(WeaponNeutronTest, KindsGrowInRadiusSpeedAndDamage) {
  // The bullets are neither registered nor launched, so these values must already be set by
  // construction.
  BulletNeutron b0;
  BulletNeutron1 b1;
  BulletNeutron2 b2;
  const BulletNeutron* kinds[] = {&b0, &b1, &b2};
  const float radius[] = {3, 5, 8}, speed[] = {512, 544, 576};
  const int damage[] = {175, 300, 500};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(kinds[i]->hitRadius, radius[i]);
    EXPECT_EQ(kinds[i]->speed, speed[i]);
    EXPECT_EQ(kinds[i]->damage, damage[i]);
    EXPECT_EQ(kinds[i]->damageKind, 8u);
  }
}

TEST_F(WeaponNeutronTest, BulletHitsEvenInTheTickItLeavesTheScreen) {
  addPlayer(1, 0);
  // A target straddling the top edge: the bullet reaches it in the tick that takes it off screen.
  DamageTarget* t = addTarget(0.0f, 330.0f, 40.0f, *server);
  BulletNeutron* b = new BulletNeutron;
  server->role->registerObject(b, 0);
  // At speed 512 a tick of 0.1 s covers 51.2 units. The target spans y = 290 to 370, so the end
  // point 346.2 lies inside the circle although it is off the screen; removing the bullet before
  // the hit test would lose this hit.
  b->construct(player(), 0.0f, 295.0f, 0.0f, 1.5707964f);
  server->gc->layerPlayerShots->appendChild(b);
  b->tick(0.0, 0.1);  // to y = 346.2, beyond the top edge at 300
  ASSERT_EQ(t->hits.size(), 1u);
  EXPECT_EQ(t->hits[0].amount, 175);
  EXPECT_TRUE(b->bDead);
}

}  // namespace
