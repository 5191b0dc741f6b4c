/*
 * Writes small known images to TGA, BMP and JPEG files, checks the raw header bytes, then loads
 * the files again and compares pixels. Bad input runs inside fatalMessage, which returns the text
 * of the fatal stop so that it can be matched against expected words. The halving and dithering
 * tests work in memory only. File names are fixed and some are shared between tests, so each test
 * writes what it reads.
 */
#include "graphics/MemoryImageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "support/ByteFiles.h"
#include "support/FatalMessage.h"
#include "support/TestEngine.h"

namespace {

class MemoryImageFileTest : public ::testing::Test {
protected:
  TestEngine engine;

  // A w x h image with distinct colours and alphas.
  static MemoryImageFile* gradient(int w, int h) {
    // The caller owns the result. The colour formulas must stay below 256: the largest image here,
    // 9 x 7, ends at alpha 120, red 160, green 180 and blue 82.
    auto* image = new MemoryImageFile(w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        image->pixel(x, y) = UColor::fromARGB(40 + 10 * x, 20 * x, 30 * y, 5 * x + 7 * y);
    return image;
  }
};

TEST_F(MemoryImageFileTest, TgaRoundTripKeepsAlphaAndStoresRowsBottomUp) {
  std::unique_ptr<MemoryImageFile> image(gradient(5, 3));
  ASSERT_TRUE(image->saveTGA("shot.tga"));
  std::vector<uint8_t> file = readBytes("shot.tga");
  ASSERT_EQ(file.size(), 18u + 5 * 3 * 4);
  // Type 2 is uncompressed true colour; the depth follows, then the descriptor, whose low four
  // bits count the alpha bits.
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(file[16], 32);
  EXPECT_EQ(file[17], 8);
  EXPECT_EQ(getLE32(file, 18), uint32_t(image->pixel(0, 2)));  // first file row = bottom row

  file[17] = 0;  // descriptor without alpha bits: still bottom-up
  writeBytes("Sky.TGA", file);
  MemoryImageFile loaded("Sky.TGA");
  EXPECT_TRUE(loaded.bHasAlpha);
  ASSERT_EQ(loaded.width, 5);
  ASSERT_EQ(loaded.height, 3);
  for (int i = 0; i < 15; i++) EXPECT_EQ(uint32_t(loaded.pImageData[i]), uint32_t(image->pImageData[i]));
  EXPECT_EQ(loaded.pData, nullptr);  // file bytes released

  // The extension need not end the name: ".tga" in the middle still picks the TGA reader.
  writeBytes("frame.tga.bak", file);
  EXPECT_EQ(MemoryImageFile("frame.tga.bak").width, 5);
}

TEST_F(MemoryImageFileTest, BmpRoundTripPadsRowsAndDropsAlpha) {
  std::unique_ptr<MemoryImageFile> image(gradient(3, 2));
  ASSERT_TRUE(image->saveBMP("shot.bmp"));
  std::vector<uint8_t> file = readBytes("shot.bmp");
  ASSERT_EQ(file.size(), 54u + 12 * 2);  // 9 pixel bytes + 3 padding per row
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(getLE32(file, 2), 78u);
  EXPECT_EQ(getLE32(file, 10), 54u);
  EXPECT_EQ(getLE32(file, 14), 40u);
  EXPECT_EQ(file[26], 1);
  EXPECT_EQ(file[28], 24);
  // The first padding byte of the first stored row, which must be zero.
  EXPECT_EQ(file[54 + 9], 0);

  MemoryImageFile loaded("shot.bmp");
  EXPECT_FALSE(loaded.bHasAlpha);
  ASSERT_EQ(loaded.width, 3);
  ASSERT_EQ(loaded.height, 2);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(uint32_t(loaded.pImageData[i]), (uint32_t(image->pImageData[i]) & 0xFFFFFF) | 0xFF000000u);
}

TEST_F(MemoryImageFileTest, WideBmpDoesNotOverflowItsRow) {
  // A row takes 3000 x 3 = 9000 bytes, already a multiple of four. The marked pixel is the last of
  // its row, so a row cut short would lose it.
  MemoryImageFile wide(3000, 2);
  wide.pixel(2999, 0) = UColor(0xFF123456u);
  ASSERT_TRUE(wide.saveBMP("wide.bmp"));
  MemoryImageFile loaded("wide.bmp");
  ASSERT_EQ(loaded.width, 3000);
  EXPECT_EQ(uint32_t(loaded.pixel(2999, 0)), 0xFF123456u);
  EXPECT_EQ(uint32_t(loaded.pixel(0, 1)), 0xFF000000u);  // blank images start opaque black
}

TEST_F(MemoryImageFileTest, JpegRoundTripAtScreenshotQuality) {
  MemoryImageFile image(64, 32);
  // A flat colour keeps the JPEG loss within the tolerance of 6. The alpha of 0x10 cannot be
  // stored and must come back as 0xFF.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 64; x++) image.pixel(x, y) = UColor::fromARGB(0x10, 200, 100, 50);
  ASSERT_TRUE(image.saveJPG("shot.jpg", 60));
  MemoryImageFile loaded("shot.jpg");
  ASSERT_EQ(loaded.width, 64);
  ASSERT_EQ(loaded.height, 32);
  EXPECT_FALSE(loaded.bHasAlpha);
  UColor c = loaded.pixel(40, 20);
  EXPECT_EQ(c.getA(), 0xFF);
  EXPECT_NEAR(c.getR(), 200, 6);
  EXPECT_NEAR(c.getG(), 100, 6);
  EXPECT_NEAR(c.getB(), 50, 6);
}

TEST_F(MemoryImageFileTest, MalformedFilesStopWithAClearMessage) {
  std::unique_ptr<MemoryImageFile> image(gradient(4, 4));
  image->saveTGA("good.tga");
  image->saveBMP("good.bmp");
  image->saveJPG("good.jpg", 60);
  std::vector<uint8_t> tga = readBytes("good.tga"), bmp = readBytes("good.bmp"),
                       jpg = readBytes("good.jpg");
  // Both helpers take the bytes by value, so the good files stay intact for the next case.
  auto edited = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  auto cut = [](std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
  };
  std::vector<uint8_t> hugeBmp = bmp, negativeBmp = bmp, hugeTga = tga;
  // 0x10000 x 0x10000 pixels is 2^32, which wraps to 0 in 32 bits; the size check must still
  // refuse it.
  putLE32(hugeBmp, 18, 0x10000);
  putLE32(hugeBmp, 22, 0x10000);
  putLE32(negativeBmp, 22, uint32_t(-4));
  // Bytes 12 and 13 hold the width, low byte first: 0x7F7F = 32639 pixels per row, with only 64
  // pixel bytes present.
  hugeTga[12] = hugeTga[13] = 0x7F;
  // The good TGA has 18 + 64 = 82 bytes and the good BMP 54 + 48 = 102, so cuts to 40 and 60 leave
  // a whole header with too few pixels, while cuts to 10 and 20 break the header itself. A pixel
  // offset of 0xFFFFFFF0 plus 48 would wrap to 32 in 32 bits. The bytes of sky.jpeg are good; only
  // its name is refused.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"rle.tga", edited(tga, 2, 10), "TGA is compressed."},
      {"deep.tga", edited(tga, 16, 24), "TGA depth is not 32 bits"},
      {"flipped.tga", edited(tga, 17, 0x28), "TGA is flipped vertically."},
      {"short.tga", cut(tga, 40), "does not fit"},
      {"header.tga", cut(tga, 10), "cut short"},
      {"huge.tga", hugeTga, "does not fit"},
      {"mono.bmp", edited(bmp, 28, 8), "Only 24-bit BMPs are supported."},
      {"short.bmp", cut(bmp, 60), "does not fit"},
      {"header.bmp", cut(bmp, 20), "cut short"},
      {"huge.bmp", hugeBmp, "does not fit"},
      {"negative.bmp", negativeBmp, "does not fit"},
      {"offset.bmp", [&] { auto b = bmp; putLE32(b, 10, 0xFFFFFFF0u); return b; }(), "does not fit"},
      {"short.jpg", cut(jpg, jpg.size() / 2), "Should not ever be called."},
      {"garbage.jpg", std::vector<uint8_t>(100, 0x42), "my_error_exit"},
      {"empty.jpg", {}, "kb_fill_input_buffer"},
      {"sky.jpeg", jpg, "Unknown image format (sky.jpeg)."},
  };
  for (const Case& c : cases) {
    writeBytes(c.name, c.bytes);
    std::string message = fatalMessage([&] { MemoryImageFile broken(c.name); });
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
}

TEST_F(MemoryImageFileTest, HalvingAveragesBlocksAndDropsOddEdges) {
  MemoryImageFile image(5, 3);
  for (int i = 0; i < 15; i++) image.pImageData[i] = UColor(0xFFFFFFFFu);
  // This pixel belongs to the second 2 x 2 block, so only output pixel (1, 0) gets darker.
  image.pixel(2, 0) = UColor(0x00000000u);
  image.halveSize();
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 1);
  // Each channel is divided by four before adding: 255 / 4 = 63 and 4 x 63 = 252 = 0xFC, so white
  // loses a little.
  EXPECT_EQ(uint32_t(image.pixel(0, 0)), 0xFCFCFCFCu);
  EXPECT_EQ(uint32_t(image.pixel(1, 0)), 0xBDBDBDBDu);  // three of four white blocks: 3 * 63
  EXPECT_NE(engine.logText().find("Halving texture size (original size: 5x3)"), std::string::npos);
}

TEST_F(MemoryImageFileTest, DitheringKeepsSignificantBitsAndAlpha) {
  MemoryImageFile uniform(7, 5);
  // 0x80 is a multiple of 16, so the cut to four bits leaves no error to spread.
  for (int i = 0; i < 35; i++) uniform.pImageData[i] = UColor(0x33808080u);
  uniform.ditherTo12Bits();
  for (int i = 0; i < 35; i++) EXPECT_EQ(uint32_t(uniform.pImageData[i]), 0x33808080u);

  MemoryImageFile grey(8, 4);
  for (int i = 0; i < 32; i++) grey.pImageData[i] = UColor(0x7F878787u);
  grey.ditherTo12Bits();
  int sum = 0;
  for (int i = 0; i < 32; i++) {
    UColor c = grey.pImageData[i];
    EXPECT_EQ(c.getA(), 0x7F);
    EXPECT_EQ(c.getR() % 16, 0);
    EXPECT_EQ(c.getB() % 16, 0);
    sum += c.getG();
  }
  EXPECT_EQ(uint32_t(grey.pImageData[0]), 0x7F808080u);  // the first pixel has no error yet
  EXPECT_EQ(uint32_t(grey.pImageData[1]), 0x7F808080u);  // 0x87 + (7*7 >> 4) = 0x8A
  EXPECT_GT(sum, 32 * 0x80);  // the diffused error lifts some pixels to 0x90

  MemoryImageFile five(4, 2);
  // 0xFF cut to five bits is 0xF8 with 7 left over. Error added to a white neighbour must clamp at
  // 255; wrapping would turn it dark.
  for (int i = 0; i < 8; i++) five.pImageData[i] = UColor(0x00FFFFFFu);
  five.ditherTo15Bits();
  for (int i = 0; i < 8; i++) EXPECT_EQ(uint32_t(five.pImageData[i]), 0x00F8F8F8u);
}

// Random byte edits of good files of each format: the decoder gives an image of the size its
// header promises or stops with the reader's fatal message; never reads outside the file.
TEST_F(MemoryImageFileTest, EditedFilesDecodeOrStopCleanly) {
  std::unique_ptr<MemoryImageFile> image(gradient(9, 7));
  ASSERT_TRUE(image->saveTGA("good.tga"));
  ASSERT_TRUE(image->saveBMP("good.bmp"));
  ASSERT_TRUE(image->saveJPG("good.jpg", 60));
  std::mt19937 generator(777);
  for (const char* name : {"good.tga", "good.bmp", "good.jpg"}) {
    const std::vector<uint8_t> good = readBytes(name);
    std::string edited = std::string("edited") + std::strchr(name, '.');
    int decoded = 0, refused = 0;
    for (int round = 0; round < 150; round++) {
      std::vector<uint8_t> bytes = good;
      int edits = 1 + int(generator() % 3);
      for (int i = 0; i < edits; i++) {
        // About three of four edits land in the first 64 bytes, where the header fields are; the
        // rest may hit any byte.
        size_t limit = generator() % 4 ? std::min<size_t>(bytes.size(), 64) : bytes.size();
        bytes[generator() % limit] = uint8_t(generator());
      }
      // Every eighth round, from round 0 on, also cuts the file to a random shorter length,
      // possibly 0.
      if (round % 8 == 0) bytes.resize(generator() % bytes.size());
      writeBytes(edited, bytes);
      std::string message = fatalMessage([&] {
        MemoryImageFile loaded(edited);
        EXPECT_GT(loaded.width, 0);
        EXPECT_GT(loaded.height, 0);
        uint32_t sum = 0;  // touches every decoded pixel
        for (int i = 0; i < loaded.width * loaded.height; i++) sum += loaded.pImageData[i].argb;
        (void)sum;
      });
      if (message == "(no fatal error)") {
        decoded++;
      } else {
        refused++;
        EXPECT_NE(message.find("File: MemoryImageFile"), std::string::npos) << message;
      }
    }
    // Both outcomes must occur for each format, or the edits would exercise only one path.
    EXPECT_GT(decoded, 0) << name;
    EXPECT_GT(refused, 0) << name;
  }
}

}  // namespace
