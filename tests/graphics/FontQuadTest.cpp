#include "graphics/FontQuad.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/FontQuadCacheEntry.h"
#include "graphics/Renderable.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"

namespace {

int fontQuadTestCellWidth(int code) { return 2 + code % 4; }
int fontQuadTestCellHeight(int code) { return 5 + code % 4; }

// A font whose glyphs cover the codes 33..255 (cell sizes from the code), plus one Extra glyph.
class FontQuadTest : public ::testing::Test {
protected:
  FontQuadTest() {
    std::vector<GlyphCellSize> cells;
    for (int code = 33; code < 256; code++) cells.push_back({fontQuadTestCellWidth(code), fontQuadTestCellHeight(code)});
    main.reset(makeGlyphTexture(cells));
    extra.reset(makeGlyphTexture(1, 9, 7));
    font = std::make_unique<FontQuad>();
    font->addSourceTexture(main.get(), 0xFFFF);
    font->addSourceTexture(extra.get(), 256);
    setPixelCamera(g);
  }
  ~FontQuadTest() override {
    font.reset();
    main.reset();
    extra.reset();
  }
  int advance(int code) { return fontQuadTestCellWidth(code) + 1; }

  GraphicsTestEngine g;
  std::unique_ptr<Texture> main, extra;
  std::unique_ptr<FontQuad> font;
};

TEST_F(FontQuadTest, AssignsFramesInCodeOrderSkippingTheSpace) {
  FontQuad fresh;
  std::unique_ptr<Texture> cells(makeGlyphTexture(40, 3, 5));
  fresh.addSourceTexture(cells.get(), 0);
  EXPECT_EQ(cells->frames[0], fresh.symbolData[0].pGlyphQuad);
  EXPECT_EQ(nullptr, fresh.symbolData[32].pGlyphQuad);
  EXPECT_EQ(0, fresh.symbolData[32].spacing);
  EXPECT_EQ(cells->frames[33], fresh.symbolData[33].pGlyphQuad);
  EXPECT_EQ(40, fresh.nextSymbolToLoad);
  std::unique_ptr<Texture> more(makeGlyphTexture(2, 4, 6));
  fresh.addSourceTexture(more.get(), 0xFFFF);
  EXPECT_EQ(more->frames[0], fresh.symbolData[40].pGlyphQuad);
  EXPECT_EQ(6, fresh.maxHeight);
  FontQuad::Size space = fresh.getSymbolSize(32);
  EXPECT_EQ(4, space.width);
  EXPECT_EQ(0, space.height);
  // Origin: the pen position is the glyph's top-left corner.
  EXPECT_FLOAT_EQ(-1.5f, fresh.symbolData[33].pGlyphQuad->origin.x);
  EXPECT_FLOAT_EQ(2.5f, fresh.symbolData[33].pGlyphQuad->origin.y);
}

TEST_F(FontQuadTest, HeightsAndExtraGlyphsFromCode256) {
  EXPECT_EQ(8, font->maxHeight);
  EXPECT_EQ(fontQuadTestCellHeight('A'), font->typicalHeight);
  EXPECT_EQ(extra->frames[0], font->symbolData[256].pGlyphQuad);
  EXPECT_EQ(9 + 1, font->measureText("\x1f\x80\x80", nullptr).width);
}

TEST_F(FontQuadTest, MeasuresWithSpacingEscapesAndLimits) {
  struct Case {
    std::string text;
    int width, height;
  } cases[] = {
      {"", 0, 0},
      {"AB", advance('A') + advance('B'), std::max(fontQuadTestCellHeight('A'), fontQuadTestCellHeight('B'))},
      {"A B", advance('A') + 4 + advance('B'), std::max(fontQuadTestCellHeight('A'), fontQuadTestCellHeight('B'))},
      {"A\x1f", advance('A'), fontQuadTestCellHeight('A')},               // text ends inside an escape
      {"A\x1f\x80", advance('A'), fontQuadTestCellHeight('A')},
      {"\x1f\xff\xff", 4, 0},                                  // beyond the symbol table
      {"\x1f\x80\x80" "A", 10 + advance('A'), 7},
  };
  for (const Case& c : cases) {
    FontQuad::Size size = font->measureText(c.text, nullptr);
    EXPECT_EQ(c.width, size.width) << c.text;
    EXPECT_EQ(c.height, size.height) << c.text;
  }
  int32_t limit = advance('A') + advance('B');
  FontQuad::Size cut = font->measureText("AB\x1f\x80\x80" "C", &limit);
  EXPECT_EQ(2, limit);  // the overflowing escape starts at byte 2
  EXPECT_EQ(advance('A') + advance('B'), cut.width);
  EXPECT_EQ(3, font->countSymbols("A\x1f\x80\x80" "B\x1f"));
  EXPECT_EQ(advance('A') + advance('B'), font->measureColoredText("A\x1e{ff0000}B").width);
}

TEST_F(FontQuadTest, WesternCompositesUseBaseGlyphAndAccent) {
  font->accentBaseUpper = 2;
  font->accentBaseLower = 4;
  font->addCompositeChars();
  const FontQuad::SymbolData& agrave = font->symbolData[0xC0];
  EXPECT_EQ(font->symbolData['A'].pGlyphQuad, agrave.pGlyphQuad);
  EXPECT_EQ(font->symbolData[0x60].pGlyphQuad, agrave.pAccentQuad);
  EXPECT_EQ(int((fontQuadTestCellWidth('A') + 1.0f - fontQuadTestCellWidth(0x60)) * 0.5f), agrave.accentOffsetX);
  EXPECT_EQ(1 + fontQuadTestCellHeight(0x60) - 2, agrave.accentOffsetY);
  EXPECT_EQ(1 + fontQuadTestCellHeight(0xB4) - 4, font->symbolData[0xED].accentOffsetY);  // dotless i is lower case
  EXPECT_EQ(0, font->symbolData[0xE7].accentOffsetY);                          // cedilla row
  EXPECT_EQ(font->symbolData['Y'].pGlyphQuad, font->symbolData[0x9F].pGlyphQuad);
}

TEST_F(FontQuadTest, CompositeWithoutAccentGlyphIsFatal) {
  try {
    font->setCompositeChar(0xC0, 'A', 32, FontQuad::COMPUTED_OFFSET);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Statement: symbolData[c].pAccentQuad!=NULL"));
  }
}

TEST_F(FontQuadTest, CacheRowsReuseByTextAndTimeToLive) {
  g.graphics->bEnableFontCache = true;
  g.t.engine->frameNumber = 10;
  font->print(0, 0, 0, 0xFFFFFFFF, 0, "ABCD");
  ASSERT_EQ(1u, font->cacheTextures.countChildren());
  EXPECT_EQ(256u / 9u, font->cacheEntries.countChildren());
  auto* first = static_cast<FontQuadCacheEntry*>(font->cacheEntries.firstChild);
  EXPECT_EQ("ABCD", first->text);
  EXPECT_EQ(10, first->lastUsedFrame);
  EXPECT_EQ(first, font->getCacheEntry("ABCD"));
  FontQuadCacheEntry* other = font->getCacheEntry("EFGH");
  EXPECT_NE(first, other);
  // Drawn in frame 10, TTL 2: reserved through frame 12, free from 13.
  g.t.engine->frameNumber = 12;
  EXPECT_NE(first, font->findFreeCacheEntry());
  g.t.engine->frameNumber = 13;
  EXPECT_EQ(first, font->findFreeCacheEntry());
  // The row's box ends with the last glyph, without its spacing.
  EXPECT_EQ(advance('A') + advance('B') + advance('C') + advance('D') - 1, first->pQuad->pixelRect.width());
  // Short texts and bit 128 bypass the cache.
  font->print(0, 0, 0, 0xFFFFFFFF, 0, "XYZ");
  font->print(0, 0, 0, 0xFFFFFFFF, 128, "XYZW");
  for (BasicLink* n = font->cacheEntries.firstChild; n; n = n->next) {
    EXPECT_NE("XYZ", static_cast<FontQuadCacheEntry*>(n)->text);
    EXPECT_NE("XYZW", static_cast<FontQuadCacheEntry*>(n)->text);
  }
}

// A time to live from a hand-edited configuration is kept within 0 to 100 frames: the reuse test
// (last use + time to live < frame) never overflows, and a row used in this frame is never reused.
TEST_F(FontQuadTest, HostileCacheTimeToLiveIsClamped) {
  g.graphics->bEnableFontCache = true;
  struct Case {
    const char* value;
    int32_t used;
  };
  const Case cases[] = {{"2147483647", 100}, {"99999999999", 100}, {"-2147483648", 0}, {"-1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    g.t.engine->config->setString("FontQuad", "cacheTTLframes", c.value);
    FontQuad hostile;
    hostile.addSourceTexture(main.get(), 0xFFFF);
    EXPECT_EQ(c.used, hostile.cacheTTLframes);
    g.t.engine->frameNumber = 10;
    hostile.print(0, 0, 0, 0xFFFFFFFF, 0, "ABCD");
    auto* first = static_cast<FontQuadCacheEntry*>(hostile.cacheEntries.firstChild);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, hostile.findFreeCacheEntry()) << "a row used in this frame is reused";
    g.t.engine->frameNumber = 11 + c.used;
    EXPECT_EQ(first, hostile.findFreeCacheEntry());
  }
}

TEST_F(FontQuadTest, WideTextsAreSplitNeverInsideAnEscape) {
  g.graphics->bEnableFontCache = true;
  // Letters between escapes of the 10-pixel Extra glyph: about 560 pixels, cut twice.
  std::string text;
  for (int i = 0; i < 40; i++) text += std::string(1, char('A' + i % 26)) + "\x1f\x80\x80";
  font->print(0, 0, 0, 0xFFFFFFFF, 0, text);
  ASSERT_GE(font->measureText(text, nullptr).width, 512);
  std::string joined;
  int pieces = 0;
  for (BasicLink* n = font->cacheEntries.firstChild; n; n = n->next) {
    const std::string& piece = static_cast<FontQuadCacheEntry*>(n)->text;
    if (piece.empty()) continue;
    ++pieces;
    joined += piece;
    for (size_t i = 0; i < piece.size(); i++)
      if (piece[i] == '\x1f') {
        EXPECT_LT(i + 2, piece.size()) << "cut inside an escape";
      }
    EXPECT_NE('\x80', piece[0]) << "cut inside an escape";
    EXPECT_LT(font->measureText(piece, nullptr).width, 256);
  }
  EXPECT_EQ(text, joined);  // drawn left to right
  EXPECT_GE(pieces, 3);
}

TEST_F(FontQuadTest, FontTallerThanTheCacheDrawsGlyphByGlyph) {
  g.graphics->bEnableFontCache = true;
  FontQuad tall;
  std::unique_ptr<Texture> big(makeGlyphTexture(2, 4, 8));
  for (Skin* frame : big->frames) static_cast<Quad*>(frame)->setSize(4, 300);
  tall.addSourceTexture(big.get(), 'A');
  ASSERT_EQ(300, tall.maxHeight);
  tall.print(0, 0, 0, 0xFFFFFFFF, 0, "ABAB");
  EXPECT_EQ(0u, tall.cacheTextures.countChildren());
}

// Draws a text on black at the screen centre and returns its lit box in screen pixels.
LitBox drawnBox(GraphicsTestEngine& g, FontQuad& font, int alignment, const std::string& text) {
  g.graphics->clear(0xFF000000);
  font.print(0, 0, 0, 0xFFFFFFFF, alignment, text);
  return findLit(g.grab(), g.width(), 0, 0, g.width(), g.height());
}

// A row refilled after a blank text (an empty box) or after a text whose last glyph overhangs the
// row's end (negative spacing at 255 pixels) is cleared and reused without error.
TEST_F(FontQuadTest, RowsAreReusedAfterBlankTextsAndOverhangingGlyphs) {
  g.graphics->bEnableFontCache = true;
  FontQuad tight;
  tight.defaultSpacing = -3;
  std::unique_ptr<Texture> cells(makeGlyphTexture(26, 20, 8));
  tight.addSourceTexture(cells.get(), 'A');
  struct Case {
    const char* name;
    std::string first;
    int firstRight;
  } cases[] = {
      {"spaces only", "    ", 4 + 4 + 4 + 4},
      {"last glyph past the row", std::string(15, 'A'), 256},  // 14 x 17 + 20 = 258 cut to 256
  };
  int frame = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(tight.measureText(c.first, nullptr).width, 256);
    g.t.engine->frameNumber = frame;
    tight.print(0, 0, 0, 0xFFFFFFFF, 0, c.first);
    auto* row = static_cast<FontQuadCacheEntry*>(tight.cacheEntries.firstChild);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(c.first, row->text);
    EXPECT_EQ(c.firstRight, row->pQuad->pixelRect.right);
    g.t.engine->frameNumber = frame + 10;  // the row is free again
    EXPECT_NO_THROW(tight.print(0, 0, 0, 0xFFFFFFFF, 0, "BCDE"));
    EXPECT_EQ("BCDE", row->text);
    EXPECT_EQ(20 + 17 * 3, row->pQuad->pixelRect.right);
    EXPECT_EQ(8, row->pQuad->pixelRect.height());
    frame += 100;
  }
}

// A wide text whose first plain byte lies past the middle is cut after the escape that spans it.
TEST_F(FontQuadTest, WideTextStartingWithAnEscapeIsCutAfterIt) {
  g.graphics->bEnableFontCache = true;
  FontQuad wide;
  std::unique_ptr<Texture> accented(makeGlyphTexture(1, 100, 7)), symbol(makeGlyphTexture(1, 200, 7));
  wide.addSourceTexture(accented.get(), 0xE9);
  wide.addSourceTexture(symbol.get(), 256);
  const std::string text = "\x1f\x80\x80\xe9";
  ASSERT_GE(wide.measureText(text, nullptr).width, 256);
  LitBox box = drawnBox(g, wide, 0, text);
  EXPECT_EQ(200 * 7 + 100 * 7, box.count);  // both glyphs, nothing else
  EXPECT_EQ(g.width() / 2, box.left);
  EXPECT_EQ(200 + 1 + 100, box.right - box.left + 1);
}

TEST_F(FontQuadTest, PictureShowsTheGlyphsWhereTheMeasureSaysTheyAre) {
  for (bool bCache : {false, true}) {
    g.graphics->bEnableFontCache = bCache;
    std::string text = "AB B";
    FontQuad::Size size = font->measureText(text, nullptr);
    LitBox box = drawnBox(g, *font, 0, text);
    int cx = g.width() / 2, cy = g.height() / 2;
    EXPECT_EQ(cx, box.left) << bCache;  // the pen is the top-left corner
    EXPECT_EQ(cy, box.top) << bCache;
    EXPECT_EQ(size.width - 1, box.right - box.left + 1) << bCache;  // the last spacing stays blank
    EXPECT_EQ(size.height, box.bottom - box.top + 1) << bCache;
    int lit = 0;
    for (char c : text) lit += c == ' ' ? 0 : fontQuadTestCellWidth(c) * fontQuadTestCellHeight(c);
    EXPECT_EQ(lit, box.count) << bCache;  // every glyph pixel, nothing else
    // Alignment 8 right-aligns, 32 puts the bottom of the tallest glyph on the position.
    LitBox aligned = drawnBox(g, *font, 8 | 32, text);
    EXPECT_EQ(box.left - size.width, aligned.left) << bCache;
    EXPECT_EQ(box.top - font->maxHeight, aligned.top) << bCache;
  }
}

TEST_F(FontQuadTest, AlignmentBitsOffsetTheText) {
  // Width 7 with bit 4: x moves by -3; maxHeight 9 with bit 16: y moves by 4.
  FontQuad odd;
  std::unique_ptr<Texture> cells(makeGlyphTexture({{6, 9}}));
  odd.addSourceTexture(cells.get(), 'A');
  ASSERT_EQ(7, odd.measureText("A", nullptr).width);
  LitBox plain = drawnBox(g, odd, 0, "A");
  LitBox box = drawnBox(g, odd, 4 | 16, "A");
  EXPECT_EQ(plain.left - 3, box.left);
  EXPECT_EQ(plain.top - 4, box.top);
}

}  // namespace
