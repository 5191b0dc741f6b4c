/*
 * Checks a container that holds compressed bytes behind a fixed header, packed and unpacked in
 * memory and through files. The header ends with a 16-byte keyed digest at offset 48, and the body
 * from offset 64 holds the unpacked length followed by the compressed data. Unpacking has to pass
 * the digest check as well as the length checks, so tests aimed at the length checks sign their
 * edited container again. A failed unpack or load leaves the blob empty.
 */
#include "engine/CompressedBlob.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/MD5Digest.h"
#include "support/ByteFiles.h"
#include "support/TestEngine.h"

namespace {

constexpr uint32_t KEY = 0xEF001329;  // hashString("QZ5.pro3.72")

std::vector<uint8_t> sample() {
  std::vector<uint8_t> bytes(1000);
  // The pattern repeats every 31 bytes, so the 1000 bytes shrink enough for the whole container to
  // stay below 200.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i % 31);
  return bytes;
}

std::vector<uint8_t> packed(const std::vector<uint8_t>& bytes, uint32_t key = KEY) {
  CompressedBlob blob;
  EXPECT_TRUE(blob.pack(bytes.data(), uint32_t(bytes.size()), key));
  // The bytes are copied out because the blob is local to this helper.
  return std::vector<uint8_t>(blob.data, blob.data + blob.size);
}

// Re-signs a container after its body was edited, as anyone knowing the key could.
void resign(std::vector<uint8_t>& container, uint32_t key = KEY) {
  MD5Digest digest;
  // The digest starts at offset 64, so it includes the length field but neither the header nor
  // itself.
  digest.compute(key, container.data() + 64, int32_t(container.size() - 64));
  std::memcpy(container.data() + 48, digest.bytes, 16);
}

TEST(CompressedBlobTest, PackWritesTheLayoutAndUnpacks) {
  std::vector<uint8_t> container = packed(sample());
  EXPECT_EQ(std::memcmp(container.data(), "QZ5\0\0", 5), 0);
  EXPECT_EQ(std::memcmp(container.data() + 32, "3.72\0", 5), 0);
  EXPECT_EQ(getLE32(container, 64), 1000u);
  EXPECT_LT(container.size(), 200u);

  CompressedBlob blob;
  ASSERT_TRUE(blob.unpack(container.data(), uint32_t(container.size()), KEY));
  EXPECT_EQ(std::vector<uint8_t>(blob.data, blob.data + blob.size), sample());

  CompressedBlob empty;
  // Empty input is refused, and the blob stays empty.
  EXPECT_FALSE(empty.pack("", 0, KEY));
  EXPECT_EQ(empty.size, 0u);
}

TEST(CompressedBlobTest, DigestCoversTheBodyOnly) {
  std::vector<uint8_t> container = packed(sample());
  CompressedBlob blob;
  // These offsets hit the first and last byte of the length field, the compressed data and the
  // final byte of the container.
  for (size_t at : {size_t(64), size_t(67), size_t(70), container.size() - 1}) {
    std::vector<uint8_t> tampered = container;
    tampered[at] ^= 0x01;
    EXPECT_FALSE(blob.unpack(tampered.data(), uint32_t(tampered.size()), KEY)) << at;
    EXPECT_EQ(blob.data, nullptr);
  }
  std::vector<uint8_t> renamed = container;
  // Offsets 1 and 33 lie in the header's two text fields, outside the digest, so these edits do
  // not stop unpacking.
  renamed[1] = 'X';
  renamed[33] = '9';
  EXPECT_TRUE(blob.unpack(renamed.data(), uint32_t(renamed.size()), KEY));
  EXPECT_FALSE(blob.unpack(container.data(), uint32_t(container.size()), KEY + 1));
}

TEST(CompressedBlobTest, RefusesShortAndInconsistentContainers) {
  std::vector<uint8_t> container = packed(sample());
  CompressedBlob blob;
  EXPECT_FALSE(blob.unpack(container.data(), 64, KEY));
  EXPECT_FALSE(blob.unpack(container.data(), 10, KEY));

  // 66 bytes cut the four-byte length field in half. With a fresh digest, only the size check can
  // refuse it.
  std::vector<uint8_t> tooShortBody(container.begin(), container.begin() + 66);
  resign(tooShortBody);
  EXPECT_FALSE(blob.unpack(tooShortBody.data(), uint32_t(tooShortBody.size()), KEY));

  std::vector<uint8_t> wrongLength = container;
  // The data expands to 1000 bytes, so a signed length of 999 contradicts it.
  putLE32(wrongLength, 64, 999);
  resign(wrongLength);
  EXPECT_FALSE(blob.unpack(wrongLength.data(), uint32_t(wrongLength.size()), KEY));

  // A signed but absurd length is refused before any allocation.
  std::vector<uint8_t> absurd = container;
  putLE32(absurd, 64, 0xFFFFFFF0u);
  resign(absurd);
  EXPECT_FALSE(blob.unpack(absurd.data(), uint32_t(absurd.size()), KEY));
  // The container is intact here, but its 1000 bytes exceed the caller's limit of 999.
  EXPECT_FALSE(blob.unpack(container.data(), uint32_t(container.size()), KEY, 999));
  EXPECT_EQ(blob.size, 0u);
}

TEST(CompressedBlobTest, SaveAndLoadThroughFiles) {
  TestEngine engine;
  CompressedBlob blob;
  // The temporary vector lives until the end of the full expression, so its pointer is valid
  // throughout the call.
  ASSERT_TRUE(blob.pack(sample().data(), 1000, KEY));
  ASSERT_TRUE(blob.save("blob.bin"));
  // No temporary may be left next to the target after a successful save.
  EXPECT_FALSE(fileExists("blob.bin.tmp"));

  CompressedBlob loaded;
  ASSERT_TRUE(loaded.load("blob.bin", KEY, 1000));
  EXPECT_EQ(std::vector<uint8_t>(loaded.data, loaded.data + loaded.size), sample());

  std::vector<uint8_t> bytes = readBytes("blob.bin");
  writeBytes("truncated.bin", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5));
  EXPECT_FALSE(loaded.load("truncated.bin", KEY));
  EXPECT_FALSE(loaded.load("missing.bin", KEY));
  std::vector<uint8_t> padded = bytes;
  padded.resize(100000, 0);
  writeBytes("padded.bin", padded);
  EXPECT_FALSE(loaded.load("padded.bin", KEY, 1000));  // longer than any container of 1000 bytes
  EXPECT_EQ(loaded.data, nullptr);

  // A blob that was never packed has nothing to write, so saving it fails.
  CompressedBlob unsaved;
  EXPECT_FALSE(unsaved.save("nothing.bin"));
}

}  // namespace
