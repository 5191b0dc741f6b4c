/*
 * Compares the network random generator draw by draw with std::mt19937, then pins the rules around
 * it: the whole state can be copied as raw bytes, an index out of range does no harm, and ranged
 * draws need an active role that executes on both server and client. The first three tests use
 * only seeding and raw draws and run without the fixture; the others need its role, whose two
 * flags SetUp turns on.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "net/NetRandom.h"
#include "support/NetFixture.h"

TEST(NetRandomTest, MatchesTheStandardMersenneTwister) {
  NetRandom unseeded;
  NetRandom seeded;
  seeded.seed(5489u);
  std::mt19937 reference(5489u);
  uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) {
    last = unseeded.next();
    ASSERT_EQ(last, reference()) << i;
    ASSERT_EQ(seeded.next(), last) << i;
  }
  EXPECT_EQ(last, 4123659995u);

  NetRandom other;
  other.seed(123456789u);
  std::mt19937 otherReference(123456789u);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(other.next(), otherReference());
}

TEST(NetRandomTest, SavedStateContinuesTheSequence) {
  NetRandom a;
  a.seed(42);
  for (int i = 0; i < 700; ++i) a.next();  // past one regeneration
  unsigned char saved[2500];
  // 624 state words and the index, four bytes each, make 625 * 4 = 2500; padding or a new field
  // stops the build here.
  static_assert(sizeof(saved) == sizeof(NetRandom));
  std::memcpy(saved, &a, sizeof(saved));
  NetRandom b;
  std::memcpy(&b, saved, sizeof(saved));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.next(), b.next());
}

TEST(NetRandomTest, CorruptIndexNeverIndexesOutside) {
  NetRandom r;
  r.seed(1);
  r.index = 100000;  // as from a damaged recording
  NetRandom fresh;
  // The seed 1 is lost: an index beyond the table restarts the default sequence, the one an
  // unseeded generator gives.
  EXPECT_EQ(r.next(), fresh.next());
  r.index = -3;
  r.next();
  EXPECT_GE(r.index, 0);
  EXPECT_LE(r.index, NetRandom::N);
}

class NetRandomDrawTest : public NetFixture {
protected:
  void SetUp() override {
    NetFixture::SetUp();
    role->bExecutesOnServer = true;
    role->bExecutesOnClient = true;
  }
};

TEST_F(NetRandomDrawTest, RangedDrawsAgreeAndZeroArgumentsDoNotAdvance) {
  NetRandom a, b;
  a.seed(77);
  b.seed(77);
  std::mt19937 reference(77);
  EXPECT_EQ(a.getI(0), 0u);
  EXPECT_EQ(a.getF(0.0f), 0.0f);
  EXPECT_EQ(a.getRange(3.0f, 3.0f), 3.0f);
  // u % 1 is 0 as well, but a number is used up, so the reference and b each skip one to stay in
  // step.
  EXPECT_EQ(a.getI(1), 0u);  // advances
  reference();
  b.next();
  for (int i = 0; i < 2000; ++i) {
    const uint32_t u = reference();
    ASSERT_EQ(a.getI(1000), u % 1000);
    const float f = b.getF(1.0f);
    ASSERT_EQ(f, static_cast<float>(std::fmod(u * 1.0 / 4294967295.0, 1.0)));
    ASSERT_GE(f, 0.0f);
    // The upper bound is inclusive: 4294967294 / 4294967295 is below 1.0 as a double but rounds to
    // 1.0f in the cast.
    ASSERT_LE(f, 1.0f);
  }
  NetRandom c;
  c.seed(5);
  for (int i = 0; i < 500; ++i) {
    const float neg = c.getF(-2.0f);
    ASSERT_LE(neg, 0.0f);
    ASSERT_GE(neg, -2.0f);
    const float ranged = c.getRange(10.0f, 12.0f);
    ASSERT_GE(ranged, 10.0f);
    ASSERT_LE(ranged, 12.0f);
  }
}

TEST_F(NetRandomDrawTest, DrawOnOneSideOnlyIsFatal) {
  NetRandom r;
  role->bExecutesOnClient = false;
  try {
    // The role is checked before the zero shortcut, so even a draw that would not advance is
    // fatal.
    r.getI(0);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("THEROLE->bExecutesOnServer && THEROLE->bExecutesOnClient"),
              std::string::npos);
    EXPECT_NE(std::string(e.what()).find("NetRandom::getI"), std::string::npos);
  }
  role->bExecutesOnClient = true;
  role->bExecutesOnServer = false;
  EXPECT_THROW(r.getF(1.0f), FatalError);
  THEROLE = nullptr;  // no active role at all
  EXPECT_THROW(r.getRange(0.0f, 1.0f), FatalError);
}
