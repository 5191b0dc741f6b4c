// Text layers: a label line with fades, letter mode's popping letters on a one-second
// stagger, replacement and clearing, and the layer ending itself once its text is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/TextLayer.h"
#include "game/TextLetter.h"
#include "graphics/FontQuad.h"
#include "graphics/Quad.h"
#include "graphics/TextLabel.h"
#include "support/TestEngine.h"

namespace {

constexpr double DT = 0.0625;  // exact in binary, so letter times land on frame boundaries

class TextLayerTest : public ::testing::Test {
protected:
  TextLayerTest() {
    for (char ch : std::string("ABCD")) {
      glyphs.push_back(std::make_unique<Quad>(nullptr, 0));
      glyphs.back()->width = 10.0f;
      glyphs.back()->height = 12.0f;
      font.symbolData[static_cast<uint8_t>(ch)].pGlyphQuad = glyphs.back().get();
      font.symbolData[static_cast<uint8_t>(ch)].spacing = 2;
    }
    font.typicalHeight = 12;
  }
  std::vector<TextLetter*> letters(TextLayer& layer) {
    std::vector<TextLetter*> out;
    for (BasicLink* l = layer.firstChild; l; l = l->next) out.push_back(static_cast<TextLetter*>(l));
    return out;
  }
  void run(TextLayer& layer, double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / DT)); i++) layer.tick(0.0, DT);
  }

  TestEngine engine;
  std::vector<std::unique_ptr<Quad>> glyphs;
  FontQuad font;
};

TEST_F(TextLayerTest, LettersStartAQuarterSecondApartAndSettle) {
  TextLayer layer(&font, 100.0f, 50.0f, 0.0f, true);
  layer.bAutoRelease = false;
  layer.setText("ABCD", 3.0);
  auto ls = letters(layer);
  ASSERT_EQ(ls.size(), 4u);
  // Pen: centred on x (width 4 x 12 - trailing spacing counted as the font measures it).
  const float width = static_cast<float>(font.measureText("ABCD", nullptr).width);
  for (int i = 0; i < 4; i++) {
    EXPECT_DOUBLE_EQ(ls[i]->delay, 0.25 * i);
    EXPECT_EQ(ls[i]->duration, 3.0);
    EXPECT_FLOAT_EQ(ls[i]->basePosition.x, 100.0f - static_cast<float>(static_cast<int>(width) / 2) + 12.0f * i + 5.0f);
  }
  run(layer, 0.25);
  EXPECT_NEAR(ls[0]->scale.x, 1.0f, 1e-3f);  // full size a quarter second after its start
  EXPECT_NEAR(ls[1]->scale.x, 0.0f, 1e-6f);  // just starting
  EXPECT_EQ(ls[3]->scale.x, 0.0f);           // not started: invisible
  // The overshoot peaks at two thirds of the pop.
  TextLayer peak(&font, 0, 0, 0, true);
  peak.setText("A", 1.0);
  peak.tick(0.0, 1.0 / 6.0);
  EXPECT_NEAR(letters(peak)[0]->scale.x, 1.414f, 1e-3f);
  // Resting letters sit with their base line raised by the glyph height.
  run(layer, 1.0);
  EXPECT_NEAR(ls[2]->position.y, 50.0f + 12.0f, 1e-4f);
  EXPECT_EQ(ls[2]->color.getA(), 255);
}

TEST_F(TextLayerTest, LettersFadeOverTheirLastQuarterSecond) {
  TextLayer layer(&font, 0, 0, 0, true);
  layer.setText("ABCD", 3.0);
  auto ls = letters(layer);
  run(layer, 2.875);  // first letter half way through its fade
  EXPECT_EQ(ls[0]->color.getA(), static_cast<int>(255 - 255 * 0.25));
  EXPECT_EQ(ls[1]->color.getA(), 255);
  run(layer, 0.125);  // 3.0: first letter at its end, still there
  ASSERT_EQ(layer.countChildren(), 4u);
  EXPECT_EQ(ls[0]->color.getA(), 0);
  run(layer, DT);
  EXPECT_EQ(layer.countChildren(), 3u);
  run(layer, 0.75 - DT);  // 3.75: the last letter's end
  ASSERT_EQ(layer.countChildren(), 1u);
  EXPECT_FALSE(layer.bDead);
  run(layer, DT);
  EXPECT_EQ(layer.firstChild, nullptr);
  EXPECT_TRUE(layer.bDead);  // an emptied layer ends itself
}

TEST_F(TextLayerTest, LabelModeFadesOverOneSecondEachWay) {
  TextLayer layer(&font, 10.0f, 20.0f, 0.0f, false);
  layer.setText("ABCD", 3.0);
  ASSERT_EQ(layer.countChildren(), 1u);
  auto* label = static_cast<TextLabel*>(layer.firstChild);
  EXPECT_EQ(label->text, "ABCD");
  EXPECT_EQ(label->duration, 4.0);
  EXPECT_EQ(label->fadeIn, 1.0);
  EXPECT_EQ(label->fadeOut, 1.0);
  EXPECT_EQ(label->alignment, 36);
  EXPECT_FALSE(label->bShadow);
  EXPECT_EQ(label->position, Vec3(10.0f, 20.0f, 0.0f));
}

TEST_F(TextLayerTest, NewTextReplacesAtOnceAndEmptyTextClears) {
  TextLayer layer(&font, 0, 0, 0, true);
  layer.bAutoRelease = false;
  layer.setText("ABCD", 3.0);
  run(layer, 1.0);
  layer.setText("AB", 3.0);
  auto ls = letters(layer);
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[1]->delay, 0.5);  // two letters share the one second
  EXPECT_EQ(ls[0]->timeInState, 0.0);
  layer.setText("", 3.0);
  EXPECT_EQ(layer.firstChild, nullptr);
  // A symbol the font lacks still takes its place in time but never moves or shows.
  layer.setText("AzB", 1.0);
  ls = letters(layer);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_EQ(ls[1]->pSkin, nullptr);
  run(layer, 1.0);
  EXPECT_EQ(ls[1]->scale.x, 1.0f);
  EXPECT_NEAR(ls[2]->scale.x, 1.0f, 1e-3f);
}

}  // namespace
