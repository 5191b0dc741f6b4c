// Token buckets per address in a table of fixed capacity.
#include <gtest/gtest.h>

#include "RequestBuckets.h"

namespace {

TEST(RequestBucketsTest, AnAddressHasItsBurstAndThenItsRate) {
  RequestBuckets buckets(16, 2.0, 3.0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buckets.take(0x0A000001, 1.0)) << i;
  EXPECT_FALSE(buckets.take(0x0A000001, 1.0));
  EXPECT_TRUE(buckets.take(0x0A000002, 1.0)) << "another address has its own bucket";
  EXPECT_TRUE(buckets.take(0x0A000001, 1.5)) << "one token a half second";
  EXPECT_FALSE(buckets.take(0x0A000001, 1.5));
  EXPECT_FALSE(buckets.take(0, 1.0)) << "0.0.0.0 sends nothing";
}

// A full table turns new addresses away until addresses whose buckets are full again are
// forgotten; those that still owe tokens are kept, with what they owe.
TEST(RequestBucketsTest, AFullTableForgetsOnlyRestedAddresses) {
  RequestBuckets buckets(2, 1.0, 2.0);
  EXPECT_TRUE(buckets.take(0x0A000001, 0.0));
  EXPECT_TRUE(buckets.take(0x0A000002, 0.0));
  EXPECT_TRUE(buckets.take(0x0A000002, 0.0));
  EXPECT_FALSE(buckets.take(0x0A000003, 0.5)) << "no room, nobody rested";
  EXPECT_TRUE(buckets.take(0x0A000003, 1.0)) << "the first address is rested and forgotten";
  EXPECT_EQ(buckets.size(), 2u);
  EXPECT_FALSE(buckets.take(0x0A000002, 1.0) && buckets.take(0x0A000002, 1.0)) << "the second still owes";
  for (uint32_t ip = 1; ip <= 1000; ++ip) buckets.take(0x0B000000 + ip, 100.0 + ip);
  EXPECT_EQ(buckets.size(), 2u) << "never more than its capacity";
}

}  // namespace
