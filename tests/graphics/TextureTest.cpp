/*
 * Checks how images become textures: size rounding, halving, frame files, splitting into a mosaic
 * of cells, clearing and usage counts. The fixture simulates hardware limited to 256 x 256
 * textures, which forces these paths with small images. Test images give each pixel a colour that
 * encodes its own position, so reading back a texel tells which image pixel landed there. Frames
 * and rectangles are given in image pixels, whatever size the texture really has.
 */
#include "graphics/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/MosaicTexture.h"
#include "graphics/Quad.h"
#include "support/SceneFixture.h"

namespace {

// A colour unique to each pixel of images up to 4096 wide.
uint32_t pixelCode(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x); }

class TextureTest : public SceneFixture {
protected:
  TextureTest() { graphics->bSimulate256x256TextureHW = true; }
  std::string image(const std::string& name, int w, int h) { return writeImage(name, w, h, pixelCode); }
  // The cast is unchecked: use it only for textures that were not split, since the frames of a
  // split one are MosaicTexture objects.
  static Quad* frame(Texture& texture, size_t i) { return static_cast<Quad*>(texture.frames.at(i)); }
};

TEST_F(TextureTest, SimulatedHardwareGivesSquareTextures) {
  Texture texture(image("small.tga", 100, 50), 0);
  EXPECT_EQ(256, texture.realWidth);
  EXPECT_EQ(256, texture.pixelWidth);
  EXPECT_EQ(100, texture.requestedWidth);
  ASSERT_EQ(1u, texture.frames.size());
  // Coordinates divide by the real size of 256, not by the image width, so the frame ends at
  // 100/256 and the padding is not drawn.
  EXPECT_FLOAT_EQ(100.0f / 256, frame(texture, 0)->u1);
  EXPECT_FLOAT_EQ(50.0f / 256, frame(texture, 0)->v1);
  EXPECT_FLOAT_EQ(100.0f, frame(texture, 0)->width);
  EXPECT_EQ(pixelCode(99, 49), texel(texture.dxTexture, 99, 49));
  std::string log = t.logText();
  EXPECT_NE(std::string::npos, log.find("Loading texture '" + t.folder() + "/small.tga'..."));
  EXPECT_NE(std::string::npos, log.find(" Requesting texture: 100x50, format D3DFMT_A8R8G8B8."));
}

TEST_F(TextureTest, LargeFlagAndHalving) {
  // The flag lets the width exceed 256, but the height of 100 is still raised to 256.
  Texture wide(image("wide.tga", 300, 100), Texture::FLAG_LARGE_SIMULATED);
  EXPECT_EQ(300, wide.realWidth);
  EXPECT_EQ(256, wide.realHeight);

  Texture big(image("big.tga", 600, 600), Texture::FLAG_LARGE_SIMULATED | Texture::FLAG_HALVE_TO_FIT);
  EXPECT_EQ(512, big.realWidth);
  EXPECT_EQ(2, big.scaleFactor);
  // pixelWidth is the real width in image pixels: 512 * 2 = 1024.
  EXPECT_EQ(1024, big.pixelWidth);
  EXPECT_FLOAT_EQ(600.0f, frame(big, 0)->width) << "frames stay in image pixels";
}

TEST_F(TextureTest, HalvedFramesMapOntoTheRightTexels) {
  std::string name = image("huge.tga", 1024, 1024);
  // The frame file is named after the image plus .ini and must exist before the texture is
  // constructed.
  writeText(name + ".ini", "[Skin 0]\nleft=512\ntop=0\nwidth=512\nheight=256\n");
  Texture texture(name, Texture::FLAG_HALVE_TO_FIT);
  // 1024 is halved twice to 256, giving factor 4. The frame's left edge is still 512 in image
  // pixels, so u0 = 512/1024 = 0.5.
  EXPECT_EQ(4, texture.scaleFactor);
  EXPECT_EQ(1024, texture.pixelWidth);
  EXPECT_FLOAT_EQ(0.5f, frame(texture, 0)->u0);
  EXPECT_FLOAT_EQ(1.0f, frame(texture, 0)->u1);
  EXPECT_FLOAT_EQ(512.0f, frame(texture, 0)->width);
}

TEST_F(TextureTest, FrameFileOriginsAndAdjustKeys) {
  std::string name = image("frames.tga", 64, 32);
  writeText(name + ".ini",
            "[Skin 0]\nleft=0\ntop=0\nwidth=5\nheight=4\n"
            "[Skin 1]\nleft=8\ntop=4\nwidth=6\nheight=3\norigin_adjust_x=2\norigin_adjust_y=3\n");
  Texture texture(name, 0);
  ASSERT_EQ(2u, texture.frames.size());
  // An odd width of 5 shifts the origin by -0.5 in x; the even height of 4 adds nothing.
  EXPECT_EQ(Vec3(-0.5f, 0, 0), frame(texture, 0)->origin);
  // The adjustment is subtracted in x and added in y: the even width 6 gives 0 - 2 = -2, the odd
  // height 3 gives 0.5 + 3 = 3.5.
  EXPECT_EQ(Vec3(-2.0f, 3.5f, 0), frame(texture, 1)->origin);
  // Right and bottom are exclusive: 8 + 6 = 14 and 4 + 3 = 7.
  EXPECT_EQ(14, frame(texture, 1)->pixelRect.right);
  EXPECT_EQ(7, frame(texture, 1)->pixelRect.bottom);
  EXPECT_NE(std::string::npos, t.logText().find("Texture contains 2 skins."));
}

TEST_F(TextureTest, MissingSkinSectionIsFatal) {
  std::string name = image("gap.tga", 16, 16);
  writeText(name + ".ini",
            "[Skin 0]\nleft=0\ntop=0\nwidth=4\nheight=4\n[Skin 1]\nleft=0\ntop=0\nwidth=4\nheight=4\n"
            "[Skin 3]\nleft=0\ntop=0\nwidth=4\nheight=4\n");
  try {
    // The gap does not end the list of skins: the loader still asks for section 2 and fails there.
    Texture texture(name, 0);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Key 'left' could not be found in section 'Skin 2'."));
  }
}

TEST_F(TextureTest, FrameOutsideItsImageIsReportedAndClamped) {
  std::string name = image("outside.tga", 600, 200);
  writeText(name + ".ini", "[Skin 0]\nleft=500\ntop=100\nwidth=300\nheight=300\n");
  Texture texture(name, 0);  // a mosaic: the frame would reach cells that do not exist
  std::string log = t.logText();
  size_t first = log.find("WARNING: ");
  ASSERT_NE(std::string::npos, first);
  EXPECT_EQ(std::string::npos, log.find("WARNING: ", first + 1)) << "one warning";
  auto* mosaic = static_cast<MosaicTexture*>(texture.frames.at(0));
  // What remains inside the image is 600 - 500 by 200 - 100 pixels.
  EXPECT_FLOAT_EQ(100.0f, mosaic->width);
  EXPECT_FLOAT_EQ(100.0f, mosaic->height);
}

TEST_F(TextureTest, MosaicSplitsWideImagesIntoCellsWithBorders) {
  Texture texture(image("mosaic.tga", 600, 200), 0);
  std::string log = t.logText();
  size_t axis = log.find("Mosaic axis: X ");
  ASSERT_NE(std::string::npos, axis);
  // The searched text is 15 characters long, so this is the character right after it. A height of
  // 200 fits one cell, so no Y may follow.
  EXPECT_NE('Y', log[axis + 15]);
  EXPECT_NE(std::string::npos, t.logText().find("Created 3 subTextures."));
  ASSERT_EQ(3u, texture.subTextures->countChildren());
  ASSERT_EQ(1u, texture.frames.size());
  auto* mosaic = static_cast<MosaicTexture*>(texture.frames[0]);
  EXPECT_EQ(3, mosaic->cellsX);
  EXPECT_EQ(1, mosaic->cellsY);
  EXPECT_FLOAT_EQ(600.0f, mosaic->width);
  EXPECT_FLOAT_EQ(200.0f, mosaic->height);
  // A cell holds 254 image pixels plus one border texel on each side, 256 in all, and is drawn
  // from 1/256 to 255/256.
  EXPECT_FLOAT_EQ(1.0f / 256, mosaic->cells[0]->u0) << "the border texel is skipped";
  EXPECT_FLOAT_EQ(255.0f / 256, mosaic->cells[0]->u1);
  EXPECT_FLOAT_EQ(254.0f, mosaic->cells[0]->width);
  // The last cell takes the rest: 600 - 2 * 254 = 92.
  EXPECT_FLOAT_EQ(92.0f, mosaic->cells[2]->width);
}

TEST_F(TextureTest, EveryCellTexelHoldsItsImagePixelOrTheRepeatedEdge) {
  const int w = 300, h = 270;
  Texture texture(image("grid.tga", w, h), 0);
  const int cellW = 254, cellH = 254;
  int index = 0;
  for (int y0 = 0; y0 < h; y0 += cellH) {
    for (int x0 = 0; x0 < w; x0 += cellW, index++) {
      // Cells are linked row by row, left to right, so the running index finds the one at x0, y0.
      BasicLink* node = texture.subTextures->firstChild;
      for (int k = 0; k < index; k++) node = node->next;
      auto* cell = static_cast<Texture*>(node);
      // Image pixels in this cell plus its two border texels: the second column has 300 - 254 + 2
      // = 48.
      int usedW = std::min(x0 + cellW, w) - x0 + 2, usedH = std::min(y0 + cellH, h) - y0 + 2;
      for (int ty = 0; ty < std::min(usedH, 256); ty++)
        for (int tx = 0; tx < std::min(usedW, 256); tx++) {
          // Texel 0 is the image pixel left of the cell: in the second column that is 253, the
          // neighbour's last pixel. At the image edge, -1 is clamped to 0 and 300 to 299, which
          // repeats the edge pixel.
          uint32_t expected = pixelCode(std::clamp(x0 - 1 + tx, 0, w - 1), std::clamp(y0 - 1 + ty, 0, h - 1));
          ASSERT_EQ(expected, texel(cell->dxTexture, tx, ty)) << "cell " << index << " texel " << tx << ", " << ty;
        }
    }
  }
  EXPECT_EQ(4, index);
}

TEST_F(TextureTest, ClearTouchesOnlyItsRectangle) {
  Texture texture(32, 32);
  MemoryImageFile source(32, 32);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) source.pixel(x, y) = UColor(pixelCode(x, y));
  texture.copyImageData(&source, nullptr, nullptr);
  PixelRect area{4, 8, 12, 20};  // left, top, bottom, right
  texture.clear(&area, true);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      bool inside = x >= 4 && x < 20 && y >= 8 && y < 12;
      // With true the cleared texels become transparent white, so their colour channels stay full.
      // With false, below, they become 0.
      ASSERT_EQ(inside ? 0x00FFFFFFu : pixelCode(x, y), texel(texture.dxTexture, x, y)) << x << ", " << y;
    }
  // A null rectangle clears the whole texture, including this far corner.
  texture.clear(nullptr, false);
  EXPECT_EQ(0u, texel(texture.dxTexture, 31, 31));
}

TEST_F(TextureTest, ActivateCountsOncePerFrame) {
  Texture texture(16, 16);
  texture.activate();
  texture.activate();
  EXPECT_EQ(1, t.engine->frameStats[Qov::STAT_TEXTURES_USED]);
  // Counts the real 256 x 256 texels, not the requested 16 x 16, and only once although activate
  // ran twice.
  EXPECT_EQ(256 * 256, t.engine->frameStats[Qov::STAT_TEXTURE_PIXELS]);
  // A new frame number lets the texture be counted again; the statistics themselves are not reset,
  // hence 2.
  t.engine->frameNumber++;
  texture.activate();
  EXPECT_EQ(2, t.engine->frameStats[Qov::STAT_TEXTURES_USED]);
}

TEST_F(TextureTest, DeletingAMosaicTextureFreesCellsAndQuads) {
  std::string name = image("free.tga", 600, 600);
  // Counted after the image file is written, so any difference comes from the texture, its cells
  // or its quads.
  uint32_t before = t.engine->objectList.countChildren();
  delete new Texture(name, 0);
  EXPECT_EQ(before, t.engine->objectList.countChildren());
}

}  // namespace
