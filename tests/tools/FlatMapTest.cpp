// The lobby's flat hash table against std::map: inserts, erases (which move entries up into the
// hole), sweeps and growth keep every key findable with its value, and no erased key comes back.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "FlatMap.h"

namespace {

TEST(FlatMapTest, AgreesWithAMapThroughInsertsErasesAndGrowth) {
  for (const uint64_t spread : {uint64_t(1) << 16, uint64_t(1) << 40}) {  // dense keys (long runs) and sparse
    std::mt19937_64 random(7);
    FlatMap<int> table;
    std::map<uint64_t, int> expected;
    for (int step = 0; step < 20000; ++step) {
      const uint64_t key = 1 + random() % (spread < (1ull << 20) ? 3000 : spread);
      if (random() % 3 != 0) {
        if (!expected.count(key)) {
          table.insert(key) = step;
          expected[key] = step;
        }
      } else if (expected.erase(key)) {
        table.erase(key);
      }
      if (step % 5000 == 4999) {  // a sweep, as the lobby prunes what has expired
        table.eraseIf([](uint64_t, int value) { return value % 7 == 0; });
        std::erase_if(expected, [](const auto& entry) { return entry.second % 7 == 0; });
      }
      if (step % 1000 == 999) {
        ASSERT_EQ(table.size(), expected.size()) << step;
        for (uint64_t probe = 1; probe <= 3000; ++probe) {
          const int* found = table.find(probe);
          const auto it = expected.find(probe);
          ASSERT_EQ(found != nullptr, it != expected.end()) << "key " << probe << " step " << step;
          if (found) {
            ASSERT_EQ(*found, it->second) << probe;
          }
        }
        for (const auto& [key, value] : expected) ASSERT_TRUE(table.find(key) && *table.find(key) == value) << key;
      }
    }
    size_t visited = 0;
    table.forEach([&](uint64_t key, int& value) {
      ++visited;
      EXPECT_EQ(expected.at(key), value);
    });
    EXPECT_EQ(visited, expected.size());
  }
}

// A table at its limit forgets its oldest entry: not one erased since (nor a key inserted again
// after its erasure, which is new), and what it keeps stays findable, through many rounds.
TEST(FlatMapTest, FullTableEvictsItsOldestEntry) {
  FlatMap<int> table;
  bool bEvicted = false;
  for (uint64_t key = 1; key <= 3; ++key) table.insertWithin(key, 3, bEvicted) = int(key);
  EXPECT_FALSE(bEvicted);
  table.erase(1);
  table.insertWithin(1, 3, bEvicted) = 10;  // 1 is now the newest
  EXPECT_FALSE(bEvicted);
  table.insertWithin(4, 3, bEvicted) = 4;
  EXPECT_TRUE(bEvicted);
  EXPECT_EQ(table.count(2), 0u) << "the oldest";
  ASSERT_TRUE(table.find(1) && table.find(3) && table.find(4));
  EXPECT_EQ(*table.find(1), 10);
  for (uint64_t key = 5; key < 5000; ++key) {
    table.insertWithin(key, 3, bEvicted);
    if (key % 7 == 0) table.erase(key - 1);
    ASSERT_LE(table.size(), 3u);
    ASSERT_TRUE(table.find(key)) << key;
  }
  EXPECT_EQ(table.count(4998), 1u);
  EXPECT_EQ(table.count(4990), 0u);
}

// A full table keeps what matters longest: entries to be kept (negative values here) go after
// the others, whatever their age, through a flood of new keys; when every entry is to be kept,
// one of them goes after a bounded look.
TEST(FlatMapTest, FullTableEvictsEntriesNotKeptFirst) {
  FlatMap<int> table;
  bool bEvicted = false;
  const auto kept = [](const int& v) { return v < 0; };
  table.insertWithin(1, 4, bEvicted, kept) = -1;
  table.insertWithin(2, 4, bEvicted, kept) = -2;
  for (uint64_t key = 3; key < 100000; ++key) {
    table.insertWithin(key, 4, bEvicted, kept) = int(key);
    ASSERT_LE(table.size(), 4u);
  }
  EXPECT_TRUE(bEvicted);
  EXPECT_TRUE(table.find(1) && table.find(2)) << "the kept entries outlive a flood";
  EXPECT_TRUE(table.find(99999) && table.find(99998));
  for (uint64_t key = 100000; key < 100004; ++key) table.insertWithin(key, 4, bEvicted, kept) = -1 - int(key % 1000);
  EXPECT_EQ(table.size(), 4u) << "all kept: room is still made";
  EXPECT_TRUE(table.find(100003) && table.find(100002));
  EXPECT_FALSE(table.find(1) && table.find(2));
}

}  // namespace
