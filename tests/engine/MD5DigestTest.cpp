/*
 * Pins the digest, the checksum and the name hash to fixed results, so that a change in how keys,
 * lengths or bytes are fed in shows up.
 */
#include "engine/MD5Digest.h"

#include <gtest/gtest.h>

#include "engine/Crc32.h"
#include "engine/StringHelpers.h"

namespace {

std::string hex(const MD5Digest& digest) {
  std::string text;
  for (uint8_t b : digest.bytes) text += stringFormat("%02x", b);
  return text;
}

TEST(MD5DigestTest, DigestsTheKeyThenTheData) {
  // A length of -5 counts as 0: the second case gives the digest of empty data although "abc" is
  // passed. The key matters even then, as the last case shows.
  struct Case {
    uint32_t key;
    const char* data;
    int32_t length;
    const char* expected;
  } cases[] = {
      {MD5_RECORD_SALT, "", 0, "e04a3a8fceb31c92b7335cddeb2a89e8"},
      {MD5_RECORD_SALT, "abc", -5, "e04a3a8fceb31c92b7335cddeb2a89e8"},
      {MD5_RECORD_SALT, "abc", 3, "a421301ae932fb6f90d3e907dcb49fb9"},
      {hashString("QZ5.pro3.72"), "", 0, "85dd4f2f3d83f372ab4d1dbcb2d5456a"},
  };
  for (const Case& c : cases) {
    MD5Digest digest;
    digest.compute(c.key, c.data, c.length);
    EXPECT_EQ(hex(digest), c.expected) << c.data << " " << c.length;
  }
}

TEST(MD5DigestTest, EqualsComparesAllBytes) {
  MD5Digest a, b;
  a.compute(1, "x", 1);
  b.compute(1, "x", 1);
  EXPECT_TRUE(a.equals(b));
  // One flipped bit in the last byte must be noticed.
  b.bytes[15] ^= 1;
  EXPECT_FALSE(a.equals(b));
  b.clear();
  EXPECT_EQ(hex(b), std::string(32, '0'));
}

TEST(MD5DigestTest, ChecksumsAndNameHashes) {
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits.
  EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32("123456789", 0), 0u);
  EXPECT_EQ(crc32("123456789", -1), 0u);
  // Each step multiplies by 33 and adds a character: (97 * 33 + 98) * 33 + 99 = 108966. Longer
  // names wrap at 32 bits.
  EXPECT_EQ(hashString("abc"), 108966u);
  EXPECT_EQ(hashString("QZ5.pro3.72"), 0xEF001329u);
  EXPECT_EQ(hashString("QZ5.hst3.72"), 0x89DDD047u);
}

}  // namespace
