/*
 * Checks the archive writer from single name fields up to a whole file read back byte by byte.
 * Files are queued with addFile, then write lays out a header, a table of fixed-size entries and
 * the data. Sizes are chosen to lie right beside the limits for name length and compression.
 */
#include "engine/WadWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <zlib.h>

#include "platform/win32/CRandom.h"
#include "support/ByteFiles.h"
#include "support/TestEngine.h"

namespace {

TEST(WadWriterTest, ScramblesNamesOverRandomPadding) {
  // The padding comes from this generator, so the seed must be set before each call whose bytes
  // are compared.
  crtSrand(42);
  uint8_t field[WadWriter::NAME_SIZE];
  WadWriter::scrambleName("gfx/a.tga", field);
  const uint8_t expected[10] = {0xD0, 0xD1, 0xCF, 0x98, 0xD6, 0x99, 0xC3, 0xD0, 0xD6, 0xB7};
  EXPECT_EQ(std::vector<uint8_t>(field, field + 10), std::vector<uint8_t>(expected, expected + 10));
  for (int i = 10; i < WadWriter::NAME_SIZE; i++) EXPECT_NE(field[i] ^ 0xB7, 255) << i;

  uint8_t again[WadWriter::NAME_SIZE];
  crtSrand(42);
  WadWriter::scrambleName("gfx/a.tga", again);
  EXPECT_EQ(std::memcmp(field, again, sizeof(field)), 0);  // seeded: reproducible
}

TEST(WadWriterTest, LongNamesAreTheCallersMistake) {
  TestEngine engine;
  WadWriter writer(false);
  // 79 characters and an ending zero fill the 80-byte name field; one more character does not fit.
  writer.addFile(std::string(79, 'a'), {});
  EXPECT_THROW(writer.addFile(std::string(80, 'a'), {}), FatalError);
}

// 1,000 bytes: k random bytes then zeros, so the compressed length grows with k (about k + 15).
std::vector<uint8_t> thousandBytesCompressingTo(uLong target) {
  // The size is searched for, not fixed, because it depends on how zlib packs the data. The
  // generator restarts with the same seed, so each pass only adds one random byte. If no size
  // matches, the empty result fails the callers' size checks.
  for (size_t k = 850; k <= 1000; k++) {
    std::mt19937 generator(11);
    std::vector<uint8_t> bytes(1000, 0);
    for (size_t i = 0; i < k; i++) bytes[i] = uint8_t(generator());
    // compress reads the buffer's capacity from length and then stores the real size there.
    uLongf length = compressBound(1000);
    std::vector<uint8_t> out(length);
    compress(out.data(), &length, bytes.data(), 1000);
    if (length == target) return bytes;
  }
  return {};
}

TEST(WadWriterTest, KeepsCompressionOnlyBelowNinetyFivePercent) {
  EXPECT_FALSE(WadWriter::isCompressionWorthIt(951, 1000));
  // 950 of 1000 is exactly 95% and already counts as not worth it.
  EXPECT_FALSE(WadWriter::isCompressionWorthIt(950, 1000));
  EXPECT_TRUE(WadWriter::isCompressionWorthIt(949, 1000));

  TestEngine engine;
  std::vector<uint8_t> to949 = thousandBytesCompressingTo(949);
  std::vector<uint8_t> to951 = thousandBytesCompressingTo(951);
  ASSERT_EQ(to949.size(), 1000u);
  ASSERT_EQ(to951.size(), 1000u);
  WadWriter writer(true);
  writer.addFile("a", to949);
  writer.addFile("b", to951);
  ASSERT_TRUE(writer.write("rule.dat"));

  std::vector<uint8_t> archive = readBytes("rule.dat");
  ASSERT_EQ(getLE32(archive, 0), 2u);
  ASSERT_EQ(getLE32(archive, 4), 2u);
  // An entry takes 92 bytes: the name, then offset, full size and stored size at 80, 84 and 88.
  // Data starts at 8 + 2 * 92 = 192.
  EXPECT_EQ(getLE32(archive, 8 + 80), 8u + 2 * 92);
  EXPECT_EQ(getLE32(archive, 8 + 84), 1000u);
  EXPECT_EQ(getLE32(archive, 8 + 88), 949u);
  EXPECT_EQ(getLE32(archive, 100 + 80), 8u + 2 * 92 + 949);
  // The stored size equals the full size, so b was kept uncompressed; it starts at 192 + 949 =
  // 1141.
  EXPECT_EQ(getLE32(archive, 100 + 88), 1000u);
  EXPECT_EQ(archive.size(), 8u + 2 * 92 + 949 + 1000);
  EXPECT_NE(engine.logText().find("Compression NOT worth it for file b"), std::string::npos);
}

TEST(WadWriterTest, UnwritableArchiveIsReported) {
  TestEngine engine;
  WadWriter writer(false);
  writer.addFile("a", {1, 2});
  EXPECT_FALSE(writer.write(engine.folder() + "/no/such/folder/x.dat"));
  EXPECT_NE(engine.logText().find("WARNING: "), std::string::npos);
}

}  // namespace
