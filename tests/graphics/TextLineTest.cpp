#include "graphics/TextLine.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"
#include "graphics/TextSegment.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"

namespace {

// Letters 'A'..'Z' of 4 x 6 pixels, spacing 1: advance 5; the space advances 4.
class TextLineTest : public ::testing::Test {
protected:
  TextLineTest() {
    glyphs.reset(makeGlyphTexture(26, 4, 6));
    font = std::make_unique<FontQuad>();
    font->addSourceTexture(glyphs.get(), 'A');
  }
  ~TextLineTest() override {
    font.reset();
    glyphs.reset();
  }
  static std::vector<std::pair<std::string, uint32_t>> runs(const TextLine& line) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (BasicLink* n = line.firstChild; n; n = n->next) {
      auto* s = static_cast<TextSegment*>(n);
      out.emplace_back(s->text, s->color);
    }
    return out;
  }
  static std::vector<std::string> lineTexts(const TextLine& block) {
    std::vector<std::string> out;
    for (BasicLink* n = block.firstChild; n; n = n->next) {
      std::string text;
      for (auto& run : runs(*static_cast<TextLine*>(n))) text += run.first;
      out.push_back(text);
    }
    return out;
  }

  GraphicsTestEngine g;
  std::unique_ptr<Texture> glyphs;
  std::unique_ptr<FontQuad> font;
};

using Runs = std::vector<std::pair<std::string, uint32_t>>;

TEST_F(TextLineTest, ColourMarkupMakesRuns) {
  TextLine plain("AB", font.get(), 1);
  EXPECT_EQ((Runs{{"AB", 1}}), runs(plain));
  EXPECT_EQ(10, plain.width);
  TextLine marked("\x1e{ff0000}AB\x1e{000001}C", font.get(), 1);
  EXPECT_EQ((Runs{{"AB", 0xFFFF0000u}, {"C", 1u}}), runs(marked));  // no empty first run
  EXPECT_EQ(15, marked.width);
  EXPECT_EQ(1u, marked.endColor);
  TextLine ending("A\x1e{00ff00}", font.get(), 0xFF0000FFu);
  EXPECT_EQ((Runs{{"A", 0xFF0000FFu}}), runs(ending));
  EXPECT_EQ(0xFF00FF00u, ending.endColor);
}

// Markup that cannot be read (a name or chat line from the network may carry any byte) is drawn
// as plain text; readable markup around it still colours its runs.
TEST_F(TextLineTest, UnreadableMarkupIsPlainText) {
  const struct Case {
    std::string text;
    Runs runs;
  } cases[] = {
      {"A\x1exyz", {{"A\x1exyz", 1}}},
      {"x\x1ey", {{"x\x1ey", 1}}},
      {"\x1e", {{"\x1e", 1}}},
      {"AB\x1e{ff", {{"AB\x1e{ff", 1}}},                                  // cut short
      {"\x1e{zz0000}A\x1e{00ff00}B", {{"\x1e{zz0000}A", 1}, {"B", 0xFF00FF00u}}},
      {"A\x1e\x1e{0000ff}B", {{"A\x1e", 1}, {"B", 0xFF0000FFu}}},
      {"\x1e{ff00}AB", {{"\x1e{ff00}AB", 1}}},                           // four digits
      {"\x1e{0xff00}A", {{"\x1e{0xff00}A", 1}}},                         // not six hex digits
      {"\x1e{ff0000)A", {{"\x1e{ff0000)A", 1}}},                         // no closing brace
  };
  for (const Case& c : cases) {
    TextLine line(c.text, font.get(), 1);
    EXPECT_EQ(c.runs, runs(line)) << c.text;
  }
  TextLine block(-1, "AB \x1exyz CD", font.get(), 1000);
  EXPECT_EQ(std::vector<std::string>{"AB \x1exyz CD"}, lineTexts(block));
}

// The width the font measures for a coloured text (what blocks wrap by) is the width of the line
// that draws it: readable markup takes no room, unreadable markup is drawn and measured.
TEST_F(TextLineTest, MeasuredWidthIsTheDrawnWidth) {
  for (const std::string text : {"AB", "\x1e{ff0000}AB\x1e{000001}C", "A\x1exyz", "A\x1e" "BCDEFGHIJ",
                                 "\x1e{ff00}ABCD", "A\x1e\x1e{0000ff}B", "AB\x1e{ff"}) {
    TextLine line(text, font.get(), 1);
    EXPECT_EQ(line.width, font->measureColoredText(text).width) << text;
  }
  EXPECT_GE(font->measureColoredText("A\x1e" "BCDEFGHIJ").width, 50) << "unreadable markup is not skipped";
}

TEST_F(TextLineTest, BlocksWrapAtSpacesAndBars) {
  struct Case {
    std::string text;
    int maxWidth;
    std::vector<std::string> lines;
  } cases[] = {
      {"AB CD EF", 24, {"AB CD", "EF"}},  // "AB CD" is 24 pixels
      {"AB CD EF", 23, {"AB", "CD", "EF"}},
      {"AB|CD", 1000, {"AB", "CD"}},
      {"ABCDEFGH IJ", 10, {"ABCDEFGH", "IJ"}},  // a word wider than the limit keeps its line
      {"", 100, {}},
  };
  for (const Case& c : cases) {
    TextLine block(-1, c.text, font.get(), c.maxWidth);
    EXPECT_EQ(c.lines, lineTexts(block)) << c.text;
    EXPECT_EQ(c.lines.empty() ? 0 : int(c.lines.size() - 1) * 6 + 6, block.height) << c.text;
  }
  TextLine stepped(10, "AB|CD|EF", font.get(), 100);
  EXPECT_EQ(26, stepped.height);
  EXPECT_EQ(10, stepped.width);
}

TEST_F(TextLineTest, ColourCarriesIntoTheNextLine) {
  TextLine block(-1, "A\x1e{ff0000}B|C", font.get(), 100);
  ASSERT_EQ(2u, block.countChildren());
  auto* second = static_cast<TextLine*>(block.lastChild);
  EXPECT_EQ((Runs{{"C", 0xFFFF0000u}}), runs(*second));
}

class TextLabelTest : public TextLineTest {
protected:
  TextLabel* label(double duration, double fadeIn, double fadeOut) {
    auto* l = new TextLabel(0, 0, 0, "AB", font.get(), 0xFFFFFFFF);
    l->duration = duration;
    l->fadeIn = fadeIn;
    l->fadeOut = fadeOut;
    parent.appendChild(l);
    return l;
  }
  QovBase parent;
};

TEST_F(TextLabelTest, FadesInAndOut) {
  TextLabel* l = label(3.0, 1.0, 1.0);
  EXPECT_EQ(5, l->alignment);
  EXPECT_TRUE(l->bShadow);
  l->tick(0, 0.5);
  EXPECT_EQ(127, l->color.getA());
  l->tick(0, 1.5);
  EXPECT_EQ(255, l->color.getA());
  l->tick(0, 0.5);
  EXPECT_EQ(127, l->color.getA());
}

TEST_F(TextLabelTest, DelayThenWholeStepAndAutoDelete) {
  TextLabel* l = label(1.0, 0.0, 0.0);
  l->delay = 0.25;
  l->color = 0x80FFFFFF;
  l->tick(0, 0.2);
  EXPECT_EQ(0.0, l->elapsed);
  l->tick(0, 0.1);  // delay drops below 0: the whole step counts
  EXPECT_DOUBLE_EQ(0.1, l->elapsed);
  EXPECT_EQ(0x80, l->color.getA());  // no fades: alpha untouched
  l->tick(0, 5.0);
  EXPECT_DOUBLE_EQ(1.0, l->elapsed);
  EXPECT_FALSE(l->bDead);
  l->tick(0, 0.1);
  EXPECT_TRUE(l->bDead);
  TextLabel* kept = label(1.0, 0.0, 0.0);
  kept->bAutoDelete = false;
  kept->tick(0, 2.0);
  kept->tick(0, 2.0);
  EXPECT_FALSE(kept->bDead);
}

TEST_F(TextLabelTest, ShadowIsAQuarterOpaqueAndOnlyWithTextShadows) {
  setPixelCamera(g);
  TextLabel* l = label(10.0, 0.0, 0.0);
  l->alignment = 0;
  l->tick(0, 0.1);
  auto draw = [&] {
    g.graphics->clear(0xFF808080);
    l->render();
    return g.grab();
  };
  int cx = g.width() / 2, cy = g.height() / 2;
  g.graphics->bTextShadows = false;
  std::vector<uint32_t> plain = draw();
  EXPECT_EQ(0xFF808080u, plain[size_t(cy + 8) * g.width() + cx]);  // below the text: no shadow
  EXPECT_EQ(0xFFFFFFFFu, plain[size_t(cy) * g.width() + cx]);
  g.graphics->bTextShadows = true;
  std::vector<uint32_t> shadowed = draw();
  // The shadow is 4 pixels lower, black at alpha 64 over grey.
  uint32_t shade = shadowed[size_t(cy + 8) * g.width() + cx];
  EXPECT_NEAR(int(0x80 * (255 - 64) / 255), int((shade >> 16) & 0xFF), 2);
  EXPECT_EQ(0xFFFFFFFFu, shadowed[size_t(cy) * g.width() + cx]);
}

}  // namespace
