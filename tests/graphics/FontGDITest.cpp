/*
 * Exercises FontGDI from creation to pixels, then the TrueTypeFace it draws with. Constructing a
 * FontGDI creates its dxFont, so the engine, and any replacement font system, must be in place
 * first. Most tests draw through drawOnBlack and measure the lit box of the grabbed frame; others
 * read logfont, dxFont or the engine's log. Mode changes into and out of MODE_FROZEN release and
 * recreate dxFont, which the tests use both for device loss and to force a second face lookup.
 */
#include "graphics/FontGDI.h"

#include <gtest/gtest.h>

#include "platform/d3d8/D3DDeviceImpl.h"
#include "platform/d3dx/D3DXFont.h"
#include "platform/gdi/TrueTypeFace.h"
#include "support/GraphicsTestEngine.h"
#include "support/ScopedFontSystem.h"

namespace {

class FontGDITest : public ::testing::Test {
protected:
  // The text goes through a "%s" format, so a percent sign in it would be drawn and not parsed.
  // Each call clears the frame first, so boxes from successive calls are independent.
  std::vector<uint32_t> drawOnBlack(int x, int y, const char* text) {
    g.graphics->clear(0xFF000000);
    font.drawText(x, y, "%s", text);
    return g.grab();
  }

  // Declared before font: the device must exist when FontGDI's constructor creates dxFont, and
  // members are destroyed in reverse order, so the font goes first.
  GraphicsTestEngine g;
  FontGDI font;
};

TEST_F(FontGDITest, DescribesTheDefaultFaceAtHeightTwelve) {
  EXPECT_EQ(12, font.logfont.lfHeight);
  EXPECT_EQ(400, font.logfont.lfWeight);
  EXPECT_EQ(1, font.logfont.lfCharSet);
  EXPECT_EQ('\0', font.logfont.lfFaceName[0]);
  ASSERT_NE(nullptr, font.dxFont);
  EXPECT_EQ(12, font.dxFont->lineHeight());
  EXPECT_EQ("DejaVu Sans Mono", font.dxFont->typeface().source.family);
  EXPECT_EQ(std::string::npos, g.t.logText().find("FontGDI::createDXobject()")) << g.t.logText();
}

// A plain TEST without the fixture, because the reduced font system has to be installed before the
// FontGDI member would be constructed.
TEST(FontGDIStandInTest, AStandInFaceIsLoggedOnceForEachCreation) {
  ScopedFontSystem fonts({{"DejaVu Sans", FW_NORMAL}}, "DejaVu Sans");
  ASSERT_TRUE(fonts.complete());
  GraphicsTestEngine g;
  FontGDI font;
  ASSERT_NE(nullptr, font.dxFont);
  EXPECT_EQ("DejaVu Sans", font.dxFont->typeface().source.family);
  const std::string line = "FontGDI::createDXobject(): WARNING: the system has no face \"DejaVu Sans Mono\"; "
                           "drawing with DejaVu Sans (" + font.dxFont->typeface().source.path + ").";
  std::string log = g.t.logText();
  ASSERT_NE(std::string::npos, log.find(line)) << log;
  // Searching from one character past the first match finds only a second occurrence.
  EXPECT_EQ(std::string::npos, log.find(line, log.find(line) + 1)) << log;
  font.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_FROZEN);
  font.onQOVmodeChange(Qov::MODE_FROZEN, Qov::MODE_PAUSED);
  log = g.t.logText();
  EXPECT_NE(std::string::npos, log.find(line, log.find(line) + 1)) << "the face is looked up again: " << log;
}

TEST_F(FontGDITest, DrawsOpaqueWhiteTextBelowAndRightOfItsPosition) {
  std::vector<uint32_t> pixels = drawOnBlack(100, 50, "Hello");
  LitBox box = findLit(pixels, g.width(), 0, 0, g.width(), g.height());
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 100);
  EXPECT_LE(box.left, 102);
  EXPECT_GE(box.top, 50);
  EXPECT_LT(box.bottom, 50 + 12);
  // With x at 100 the right edge must lie between 125 and 144, which leaves room for advances of
  // roughly 6 to 9 pixels.
  EXPECT_GT(box.right, 100 + 4 * 6);  // five monospaced cells
  EXPECT_LT(box.right, 100 + 5 * 9);
  uint32_t brightest = 0;
  for (uint32_t p : pixels) {
    uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
    EXPECT_TRUE(r == gr && gr == b) << std::hex << p;  // white over black: grey levels only
    brightest = std::max(brightest, r);
  }
  EXPECT_GE(brightest, 250u);
}

TEST_F(FontGDITest, AmpersandIsLiteralAndLineFeedDoesNotBreakTheLine) {
  LitBox single = findLit(drawOnBlack(10, 10, "A"), g.width(), 0, 0, g.width(), g.height());
  LitBox ampersand = findLit(drawOnBlack(10, 10, "A&B"), g.width(), 0, 0, g.width(), g.height());
  LitBox feed = findLit(drawOnBlack(10, 10, "A\nB"), g.width(), 0, 0, g.width(), g.height());
  // With a line height of 12 this is 6, so the checks below ask for more than single.right + 9. A
  // B only one such cell to the right, as if the middle character were swallowed, would reach
  // about +6 and fail.
  int cell = font.dxFont->lineHeight() / 2;  // about one monospaced advance
  EXPECT_GT(ampersand.right, single.right + 2 * cell - 3);  // three cells drawn
  EXPECT_LT(feed.bottom, 10 + 12);                         // B on the same line
  EXPECT_GT(feed.right, single.right + 2 * cell - 3);      // after a blank cell for the line feed
}

TEST_F(FontGDITest, DrawingLeavesTheDeviceStatesAsItFoundThem) {
  IDirect3DDevice8* device = g.device();
  D3DMATRIX world = {}, before = {}, after = {};
  // A scale of 2 in x tells this matrix from an identity left behind by drawing.
  world._11 = 2.0f;
  world._22 = world._33 = world._44 = 1.0f;
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTexture(0, nullptr);
  device->GetTransform(D3DTS_PROJECTION, &before);
  font.drawText(0, 0, "state %d", 1);
  DWORD value = 0;
  device->GetTransform(D3DTS_WORLD, &after);
  EXPECT_EQ(2.0f, after._11);
  device->GetTransform(D3DTS_PROJECTION, &after);
  EXPECT_EQ(0, memcmp(&before, &after, sizeof(D3DMATRIX)));
  device->GetRenderState(D3DRS_SRCBLEND, &value);
  EXPECT_EQ(DWORD(D3DBLEND_ONE), value);
  device->GetTextureStageState(0, D3DTSS_MAGFILTER, &value);
  EXPECT_EQ(DWORD(D3DTEXF_LINEAR), value);
  device->GetTextureStageState(0, D3DTSS_COLORARG2, &value);
  EXPECT_EQ(D3DTA_TFACTOR, value);
  EXPECT_EQ(nullptr, device->impl->texture);
}

TEST_F(FontGDITest, DeviceLossReleasesTheFontAndItsReturnRecreatesIt) {
  font.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_FROZEN);
  EXPECT_EQ(nullptr, font.dxFont);
  // Drawing without a dxFont must be harmless and leave the frame black.
  EXPECT_TRUE(findLit(drawOnBlack(10, 10, "lost"), g.width(), 0, 0, g.width(), g.height()).empty());
  font.onQOVmodeChange(Qov::MODE_OK, Qov::MODE_PAUSED);  // other changes do nothing
  EXPECT_EQ(nullptr, font.dxFont);
  font.onQOVmodeChange(Qov::MODE_FROZEN, Qov::MODE_PAUSED);
  ASSERT_NE(nullptr, font.dxFont);
  EXPECT_EQ(12, font.logfont.lfHeight);
  EXPECT_FALSE(findLit(drawOnBlack(10, 10, "back"), g.width(), 0, 0, g.width(), g.height()).empty());
  // Leaves dxFont null, so the fixture's teardown also covers destroying a FontGDI that holds no
  // font.
  font.onQOVmodeChange(Qov::MODE_PAUSED, Qov::MODE_FROZEN);
  EXPECT_EQ(nullptr, font.dxFont);
}

TEST(FontGDIFailureTest, CreationFailureIsFatalWithTheStatement) {
  TestEngine t;
  try {
    FontGDI font;
    FAIL() << "no fatal error";
  } catch (const FatalError& error) {
    std::string message = error.what();
    // The match is character by character, so the spacing inside the statement counts.
    EXPECT_NE(std::string::npos, message.find("D3DXCreateFontIndirect(qov->pQovGraphics->dxDevice,&logfont,&dxFont)"));
    EXPECT_NE(std::string::npos, message.find("D3DERR_INVALIDCALL"));
    EXPECT_NE(std::string::npos, message.find("FontGDI::createDXobject"));
  }
}

TEST(TrueTypeFaceTest, CellHeightAndWesternCodePage) {
  LOGFONTA logfont = {};
  logfont.lfHeight = 12;
  logfont.lfWeight = FW_NORMAL;
  std::unique_ptr<TrueTypeFace> face(TrueTypeFace::open(logfont));
  ASSERT_NE(nullptr, face);
  EXPECT_EQ(12, face->lineHeight());
  TrueTypeFace::Glyph a, space, euro;
  ASSERT_TRUE(face->renderByte('A', a));
  EXPECT_GT(a.width, 3);
  EXPECT_LE(a.top, face->ascent);
  // Coverage is copied into a string only to search it for a non-zero byte, proving that the glyph
  // has ink.
  EXPECT_NE(std::string::npos, std::string(a.coverage.begin(), a.coverage.end()).find_first_not_of('\0'));
  ASSERT_TRUE(face->renderByte(' ', space));
  EXPECT_EQ(a.advance, space.advance);  // monospaced
  // Byte 0x80 is the euro sign in Windows-1252, while 0xE9 keeps its value as U+00E9; an identity
  // mapping would pass only the second check.
  EXPECT_EQ(0x20ACu, TrueTypeFace::byteToUnicode(0x80));
  EXPECT_EQ(0xE9u, TrueTypeFace::byteToUnicode(0xE9));
  EXPECT_TRUE(face->renderByte(0x80, euro));
  TrueTypeFace::Glyph control;
  EXPECT_FALSE(face->renderByte('\n', control));
}

}  // namespace
