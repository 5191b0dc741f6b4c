// The default weapon's volley table and the factory's range check.
#include "weapons/WeaponDefault.h"

#include "weapons/WeaponsFixture.h"

namespace {

using Shot = WeaponDefault::Shot;

class WeaponDefaultTest : public WeaponsFixture {};

TEST_F(WeaponDefaultTest, FactoryRejectsTypesOutsideTheTable) {
  for (int type : {-1, 7}) {
    SCOPED_TRACE(type);
    try {
      delete Weapon::createByType(type);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("Unknown weapon type."), std::string::npos);
    }
  }
}

TEST_F(WeaponDefaultTest, VolleyPerFirepowerLevel) {
  struct Case {
    int level;
    int count;
    const char* kinds;  // kind of each projectile in creation order
  };
  const Case cases[] = {
      {-1, 0, ""},        {0, 1, "0"},         {1, 2, "00"},        {2, 3, "000"},    {3, 3, "000"},
      {4, 3, "100"},      {5, 5, "00000"},     {6, 5, "10000"},     {7, 5, "01100"},  {8, 5, "11100"},
      {9, 5, "01111"},    {10, 5, "11111"},    {15, 5, "11111"},    {19, 5, "11111"}, {20, 7, "1111111"},
      {37, 7, "1111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Shot shots[7];
    int n = WeaponDefault::volleyFor(c.level, shots);
    ASSERT_EQ(n, c.count);
    for (int i = 0; i < n; i++) EXPECT_EQ(shots[i].kind, c.kinds[i] - '0') << "projectile " << i;
  }
}

TEST_F(WeaponDefaultTest, VolleyGeometry) {
  Shot shots[7];
  // Level 1: two parallel shots 14 apart, none in the centre.
  ASSERT_EQ(WeaponDefault::volleyFor(1, shots), 2);
  EXPECT_FLOAT_EQ(shots[0].dx - shots[1].dx, 14.0f);
  EXPECT_FLOAT_EQ(shots[0].angle, shots[1].angle);
  // Level 2 flies parallel; level 3 fans the inner pair by pi/32 on either side.
  ASSERT_EQ(WeaponDefault::volleyFor(2, shots), 3);
  EXPECT_FLOAT_EQ(shots[1].angle, shots[0].angle);
  ASSERT_EQ(WeaponDefault::volleyFor(3, shots), 3);
  EXPECT_NEAR(shots[0].angle - shots[1].angle, 3.14159265f / 32, 1e-6f);
  EXPECT_NEAR(shots[2].angle - shots[0].angle, 3.14159265f / 32, 1e-6f);
  // Level 20: the far pair leaves from the outer pair's points, 3 pi/32 off the line, after it.
  ASSERT_EQ(WeaponDefault::volleyFor(20, shots), 7);
  EXPECT_FLOAT_EQ(shots[5].dx, shots[3].dx);
  EXPECT_FLOAT_EQ(shots[5].dy, shots[3].dy);
  EXPECT_FLOAT_EQ(shots[6].dx, shots[4].dx);
  EXPECT_NEAR(1.5707964f - shots[5].angle, 3 * 3.14159265f / 32, 1e-6f);
  EXPECT_NEAR(shots[6].angle - 1.5707964f, 3 * 3.14159265f / 32, 1e-6f);
}

}  // namespace
