// The fork weapon's sweeping volleys and its bullets.
#include "weapons/WeaponFork.h"

#include <cmath>

#include "weapons/BulletFork1.h"
#include "weapons/WeaponsFixture.h"

namespace {

using Shot = Weapon::Shot;
// Checks the fork weapon's volley table as a function of level and sweep index, then the fire
// routine and the bullets it creates. Weapon::sweepIndex turns the running shot counter into k,
// which goes -1, 0, 1, 0 and repeats after four shots; k sets how far the fan is opened. Angles
// are in radians, with PI / 2 straight up and smaller values leaning right.
constexpr double PI = 3.14159265358979323846;

class WeaponForkTest : public WeaponsFixture {};

TEST_F(WeaponForkTest, LevelZeroSwaysOverFourShots) {
  // One entry per counter from 0 to 4; the fifth equals the first, which proves the period of
  // four.
  const double expected[] = {PI / 2 - PI / 64, PI / 2, PI / 2 + PI / 64, PI / 2, PI / 2 - PI / 64};
  for (int counter = 0; counter < 5; counter++) {
    Shot shots[7];
    ASSERT_EQ(WeaponFork::volleyFor(0, Weapon::sweepIndex(counter), shots), 1);
    EXPECT_NEAR(shots[0].angle, expected[counter], 1e-6) << counter;
  }
}

TEST_F(WeaponForkTest, FirstVolleyFliesStraightFromLevelOneUp) {
  // Counter 0 gives k = -1, where the fan is closed. Level 0 is left out because its single shot
  // leans by PI / 64 at that point.
  for (int level : {1, 2, 3, 5, 10, 20, 33}) {
    Shot shots[7];
    int n = WeaponFork::volleyFor(level, Weapon::sweepIndex(0), shots);
    for (int i = 0; i < n; i++) EXPECT_NEAR(shots[i].angle, PI / 2, 1e-6) << level << " shot " << i;
  }
}

TEST_F(WeaponForkTest, VolleyCountsKindsAndWidestSweep) {
  struct Case {
    int level;
    const char* kinds;
    int totalDamage;
  };
  const Case cases[] = {{-1, "", 0},       {0, "0", 300},        {1, "00", 600},         {2, "000", 900},
                        {3, "000", 900},   {4, "100", 1050},     {5, "00000", 1500},     {6, "10000", 1650},
                        {7, "01100", 1800}, {8, "11100", 1950},  {9, "01111", 2100},     {10, "11111", 2250},
                        {19, "11111", 2250}, {20, "1111100", 2850}, {40, "1111100", 2850}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Seven is the largest volley, reached from level 20 up, so the array must not be smaller.
    Shot shots[7];
    int n = WeaponFork::volleyFor(c.level, 1, shots);
    ASSERT_EQ(n, static_cast<int>(std::string(c.kinds).size()));
    int damage = 0;
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(shots[i].kind, c.kinds[i] - '0') << i;
      // Kind 0 counts 300 and kind 1 counts 450: level 4 is "100", so 450 + 2 * 300 = 1050.
      damage += shots[i].kind ? 450 : 300;
    }
    EXPECT_EQ(damage, c.totalDamage);
  }
  // At k = +1 the far pair of level 20 opens 6 pi/32 beyond its base angles.
  Shot shots[7];
  ASSERT_EQ(WeaponFork::volleyFor(20, 1, shots), 7);
  // The pair mirrors about straight up, 16 PI / 32: 6 PI / 32 to the right gives 10, to the left
  // gives 22.
  EXPECT_NEAR(shots[5].angle, 10 * PI / 32, 1e-6);
  EXPECT_NEAR(shots[6].angle, 22 * PI / 32, 1e-6);
  EXPECT_EQ(shots[5].dx, 30.0f);
  EXPECT_EQ(shots[6].dy, -15.0f);
}

TEST_F(WeaponForkTest, FireAdvancesTheCounterOncePerVolleyEvenWithoutBullets) {
  addPlayer(6, -1);
  WeaponFork* w = static_cast<WeaponFork*>(weapon());
  ASSERT_EQ(w->firepower, -1);
  // Level -1 creates no bullets, yet the counter and the recoil must still move as for a real
  // volley.
  w->local_fire(0.0f, -200.0f, 0.0f);
  EXPECT_EQ(w->shotCounter, 1);
  EXPECT_EQ(server->gc->layerPlayerShots->firstChild, nullptr);
  EXPECT_FLOAT_EQ(ship()->recoilStrength, -16.0f);
  w->firepower = 5;
  w->local_fire(0.0f, -200.0f, 0.0f);
  EXPECT_EQ(w->shotCounter, 2);
  std::vector<QovBase*> shots = childrenOf(server->gc->layerPlayerShots);
  ASSERT_EQ(shots.size(), 5u);
  // Counter 1: k = 0, the fan at its middle spread.
  EXPECT_NEAR(static_cast<BulletFork*>(shots[3])->heading, 7 * PI / 16, 1e-6);
  // Level 5 has only kind 0, so no heavy bullet may appear.
  for (QovBase* s : shots) EXPECT_EQ(s->getClass(), &BulletFork::classRecord);
}

TEST_F(WeaponForkTest, BulletsHitWithinEightUnitsWhateverTheKind) {
  for (bool heavy : {false, true}) {
    // The gap runs from the bullet's centre to the circle's edge. With the radius of 10, centres
    // 17.9 apart hit and 18.1 apart miss.
    for (float gap : {7.9f, 8.1f}) {
      SCOPED_TRACE(testing::Message() << "heavy=" << heavy << " gap=" << gap);
      TearDown();
      SetUp();
      // After one tick of 0.1 s a fork bullet has flown 51.2 units.
      DamageTarget* t = addTarget(0.0f, 51.2f + 10.0f + gap, 10.0f, *server);
      BulletFork* b = heavy ? new BulletFork1 : new BulletFork;
      server->role->registerObject(b, 0);
      // No owner is given and no player exists here; the bullet is still tested against the enemy
      // targets.
      b->construct(nullptr, 0.0f, 0.0f, 0.0f, 1.5707964f);
      server->gc->layerPlayerShots->appendChild(b);
      b->tick(0.0, 0.1);
      ASSERT_EQ(t->hits.size(), gap < 8.0f ? 1u : 0u);
      if (!t->hits.empty()) {
        EXPECT_EQ(t->hits[0].amount, heavy ? 450 : 300);
        EXPECT_EQ(t->hits[0].kindMask, 16u);
      }
    }
  }
}

}  // namespace
