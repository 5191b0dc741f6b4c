/*
 * Checks how career totals are merged and how they are stored. The merge tests feed add with
 * values on both sides of its limits, and the storage test writes a record, inspects the bytes,
 * reads it back and writes it again.
 */
#include "frontend/CareerStats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/RecordStream.h"
#include "support/RecordFiles.h"

namespace {
std::vector<uint8_t> bytesOf(const CareerStats& stats) {
  // The filler is not zero, so a byte that serialize skips would show up in the padding check.
  std::vector<uint8_t> bytes(CareerStats::STORED_SIZE, 0xEE);
  RecordStream stream(bytes.data(), bytes.size(), true);
  // serialize handles both reading and writing, so it is not const; the cast lets a const record
  // be written.
  const_cast<CareerStats&>(stats).serialize(stream);
  EXPECT_EQ(stream.getOffset(), bytes.size());
  return bytes;
}
}  // namespace

TEST(CareerStatsTest, ScoreCarriesOnlyPastOneBillion) {
  struct Case {
    int32_t score, billions, addScore, addBillions, wantScore, wantBillions;
  } cases[] = {
      {600000000, 0, 400000000, 0, 1000000000, 0},
      {600000000, 0, 400000001, 0, 1, 1},
      {999999999, 3, 2, 1, 1, 5},
      // A stored score beyond the limit (older or damaged record) still ends below it.
      {2100000000, 0, 1000000000, 0, 100000000, 3},
  };
  // Exactly 1,000,000,000 stays, and one more becomes 1 with a carry. The last row sums to
  // 3,100,000,000, beyond 32 bits, and must carry three times to leave 100,000,000.
  for (const Case& c : cases) {
    CareerStats a, b;
    a.score = c.score;
    a.scoreBillions = c.billions;
    b.score = c.addScore;
    b.scoreBillions = c.addBillions;
    a.add(b);
    EXPECT_EQ(a.score, c.wantScore) << c.score << " + " << c.addScore;
    EXPECT_EQ(a.scoreBillions, c.wantBillions) << c.score << " + " << c.addScore;
  }
}

TEST(CareerStatsTest, EnemyHealthAndDamageHalveTogetherPastOneBillion) {
  struct Case {
    int32_t health, damage, wantHealth, wantDamage;
  } cases[] = {
      {1000000000, 800000001, 1000000000, 800000001},
      {1000000001, 800000001, 500000000, 400000000},
  };
  // Halving both keeps their ratio nearly unchanged; odd values lose the half, so 1,000,000,001
  // becomes 500,000,000.
  for (const Case& c : cases) {
    CareerStats a, b;
    b.enemyHealthSpawned = c.health;
    b.damageDealt = c.damage;
    a.add(b);
    EXPECT_EQ(a.enemyHealthSpawned, c.wantHealth);
    EXPECT_EQ(a.damageDealt, c.wantDamage);
  }
}

TEST(CareerStatsTest, AddSumsEveryCounterKeepsLargestMultikillAndSaturates) {
  CareerStats a, b;
  // Counter n ends at n + 100n = 101n, a different sum for each, so mixed-up counters would show.
  for (int n = 3; n <= 18; n++) {
    a.counter(n) = n;
    b.counter(n) = 100 * n;
  }
  a.playTime = 1.25;
  b.playTime = 2.5;
  // The larger value wins: 30, not the sum 42.
  a.largestMultikill = 30;
  b.largestMultikill = 12;
  a.add(b);
  for (int n = 3; n <= 18; n++) EXPECT_EQ(a.counter(n), 101 * n) << "counter " << n;
  EXPECT_DOUBLE_EQ(a.playTime, 3.75);
  EXPECT_EQ(a.largestMultikill, 30);

  CareerStats big, more;
  // A plain sum would pass INT32_MAX by 95, so the counter must stop at the limit.
  big.shotsFired = INT32_MAX - 5;
  more.shotsFired = 100;
  big.add(more);
  EXPECT_EQ(big.shotsFired, INT32_MAX);
}

TEST(CareerStatsTest, StoredFormPutsCountersInSlotsAndPlayTimeAt1320) {
  CareerStats stats;
  for (int n = 1; n <= CareerStats::COUNTER_COUNT; n++) stats.counter(n) = -1000 * n - 7;
  stats.playTime = 59.9;
  std::vector<uint8_t> bytes = bytesOf(stats);

  for (int n = 1; n <= CareerStats::COUNTER_COUNT; n++) {
    // Five slots of 264 bytes end at 1320, the 8 bytes of play time follow, and counter 6 starts
    // at 1328. A value fills 4 bytes of its slot and the other 260 must be zero.
    size_t slot = n <= 5 ? 264 * (n - 1) : 1328 + 264 * (n - 6);
    EXPECT_EQ(le32At(bytes, slot), -1000 * n - 7) << "counter " << n;
    for (size_t i = slot + 4; i < slot + 264; i++) ASSERT_EQ(bytes[i], 0) << "counter " << n;
  }
  double playTime;
  std::memcpy(&playTime, &bytes[1320], 8);
  EXPECT_DOUBLE_EQ(playTime, 59.9);
  EXPECT_EQ(5024 + 264, CareerStats::STORED_SIZE);

  CareerStats back;
  RecordStream reader(bytes.data(), bytes.size());
  back.serialize(reader);
  EXPECT_FALSE(reader.hasError());
  // Comparing the written bytes covers all stored fields at once.
  EXPECT_EQ(bytesOf(back), bytes);
}
