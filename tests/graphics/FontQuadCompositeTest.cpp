// The composite characters a font gets for the code page of the engine's single language:
// Polish texts ("1250") get the Central European set, every other case the Western one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "graphics/FontQuad.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"

namespace {

int cellWidth(int code) { return 2 + code % 4; }
int cellHeight(int code) { return 5 + code % 4; }

constexpr int kUpper = 2, kLower = 4;  // accentBaseUpper, accentBaseLower
constexpr int kComputed = FontQuad::COMPUTED_OFFSET;

class FontQuadCompositeTest : public ::testing::Test {
protected:
  FontQuadCompositeTest() {
    std::vector<GlyphCellSize> cells;
    for (int code = 33; code < 256; code++) cells.push_back({cellWidth(code), cellHeight(code)});
    glyphs.reset(makeGlyphTexture(cells));
    g.t.engine->language = &language;
    g.t.engine->bMultilanguage = false;
    g.t.engine->singleLanguage = Language::POLISH;
    language.setCurrentLanguage(Language::POLISH);
    setPixelCamera(g);
  }
  ~FontQuadCompositeTest() override { g.t.engine->language = nullptr; }

  // A font over the glyph texture with the composites of the engine's current settings.
  std::unique_ptr<FontQuad> makeFont() {
    auto font = std::make_unique<FontQuad>();
    font->accentBaseUpper = kUpper;
    font->accentBaseLower = kLower;
    font->addSourceTexture(glyphs.get(), 0xFFFF);
    font->addCompositeChars();
    return font;
  }

  GraphicsTestEngine g;
  Language language;
  std::unique_ptr<Texture> glyphs;
};

TEST_F(FontQuadCompositeTest, PolishSingleLanguageGetsTheCentralEuropeanSet) {
  ASSERT_STREQ("1250", language.get(Language::POLISH, TextId::LANGUAGECODEPAGE));
  std::unique_ptr<FontQuad> font = makeFont();
  struct Row {
    int composite, base, accent, yOffset;
  } rows[] = {
      {0xA5, 'A', 0xB2, 0},         {0xC6, 'C', 0xB4, kComputed}, {0xCA, 'E', 0xB2, 0},
      {0xD1, 'N', 0xB4, kComputed}, {0xD3, 'O', 0xB4, kComputed}, {0x8C, 'S', 0xB4, kComputed},
      {0x8F, 'Z', 0xB4, kComputed}, {0xAF, 'Z', 0xFF, kComputed}, {0xB9, 'a', 0xB2, 0},
      {0xE6, 'c', 0xB4, kComputed}, {0xEA, 'e', 0xB2, 0},         {0xF1, 'n', 0xB4, kComputed},
      {0xF3, 'o', 0xB4, kComputed}, {0x9C, 's', 0xB4, kComputed}, {0x9F, 'z', 0xB4, kComputed},
      {0xBF, 'z', 0xFF, kComputed},
  };
  std::set<int> composites;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.composite);
    composites.insert(r.composite);
    const FontQuad::SymbolData& c = font->symbolData[r.composite];
    EXPECT_EQ(font->symbolData[r.base].pGlyphQuad, c.pGlyphQuad);
    EXPECT_EQ(font->symbolData[r.accent].pGlyphQuad, c.pAccentQuad);
    EXPECT_EQ(int((cellWidth(r.base) + 1.0f - cellWidth(r.accent)) * 0.5f), c.accentOffsetX);
    bool bLower = r.base >= 'a' && r.base <= 'z';
    int expectedY = r.yOffset == kComputed ? 1 + cellHeight(r.accent) - (bLower ? kLower : kUpper) : r.yOffset;
    EXPECT_EQ(expectedY, c.accentOffsetY);
    EXPECT_EQ(font->symbolData[r.base].spacing, c.spacing);
  }
  // No Western composite: every other code keeps its own glyph and no accent (0xC0 is R-acute
  // in this code page, not A-grave).
  for (int code = 0; code < FontQuad::NUMSYMBOLS; code++)
    if (!composites.count(code)) {
      EXPECT_EQ(nullptr, font->symbolData[code].pAccentQuad) << code;
    }
  EXPECT_EQ(glyphs->frames[0xC0 - 33], font->symbolData[0xC0].pGlyphQuad);
}

// The code page is that of `singleLanguage` in single-language mode, whatever the current language.
TEST_F(FontQuadCompositeTest, CodePageFollowsTheSingleLanguageInSingleLanguageModeOnly) {
  struct Case {
    const char* name;
    bool bMultilanguage;
    int singleLanguage, currentLanguage;
    bool bLanguage;
    bool b1250;
  } cases[] = {
      {"Polish single language, English shown", false, Language::POLISH, Language::ENGLISH, true, true},
      {"Polish in multi-language mode", true, Language::POLISH, Language::POLISH, true, false},
      {"English single language, Polish shown", false, Language::ENGLISH, Language::POLISH, true, false},
      {"German single language", false, Language::GERMAN, Language::GERMAN, true, false},
      {"no text table", false, Language::POLISH, Language::POLISH, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.t.engine->bMultilanguage = c.bMultilanguage;
    g.t.engine->singleLanguage = c.singleLanguage;
    language.setCurrentLanguage(c.currentLanguage);
    g.t.engine->language = c.bLanguage ? &language : nullptr;
    std::unique_ptr<FontQuad> font = makeFont();
    // 0x9F: z-acute in "1250", Y-diaeresis in the Western set.
    const FontQuad::SymbolData& code9F = font->symbolData[0x9F];
    EXPECT_EQ(font->symbolData[c.b1250 ? int('z') : int('Y')].pGlyphQuad, code9F.pGlyphQuad);
    EXPECT_EQ(font->symbolData[c.b1250 ? 0xB4 : 0xA8].pGlyphQuad, code9F.pAccentQuad);
    EXPECT_EQ(c.b1250, font->symbolData[0xC0].pAccentQuad == nullptr);  // A-grave only in Western
  }
}

// A Polish letter is drawn as its base glyph with the accent above it.
TEST_F(FontQuadCompositeTest, PolishLetterIsDrawnWithItsAccentAboveTheBase) {
  std::unique_ptr<FontQuad> font = makeFont();
  const FontQuad::SymbolData& sAcute = font->symbolData[0x9C];
  ASSERT_GT(sAcute.accentOffsetY, 0);
  g.graphics->clear(0xFF000000);
  font->print(0, 0, 0, 0xFFFFFFFF, 0, "\x9c");
  LitBox box = findLit(g.grab(), g.width(), 0, 0, g.width(), g.height());
  int cx = g.width() / 2, cy = g.height() / 2;
  EXPECT_EQ(cy - sAcute.accentOffsetY, box.top);
  EXPECT_EQ(cy + cellHeight('s') - 1, box.bottom);
  EXPECT_EQ(cx + std::min(0, sAcute.accentOffsetX), box.left);
}

}  // namespace
