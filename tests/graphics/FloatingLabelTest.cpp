#include "graphics/FloatingLabel.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/FontQuad.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"

namespace {

// Letters 'A'..'Z' of 4 x 6 pixels: "AB" is one row of glyphs 6 pixels high.
class FloatingLabelTest : public ::testing::Test {
protected:
  FloatingLabelTest() {
    glyphs.reset(makeGlyphTexture(26, 4, 6));
    font = std::make_unique<FontQuad>();
    font->addSourceTexture(glyphs.get(), 'A');
  }
  ~FloatingLabelTest() override {
    font.reset();
    glyphs.reset();
  }
  FloatingLabel* label(double duration, const Vec3& velocity) {
    auto* l = new FloatingLabel(0, 0, 0, "AB", font.get(), 0xFFFFFFFF, duration, velocity);
    parent.appendChild(l);
    return l;
  }

  GraphicsTestEngine g;
  std::unique_ptr<Texture> glyphs;
  std::unique_ptr<FontQuad> font;
  QovBase parent;
};

TEST_F(FloatingLabelTest, IsAShadowlessLabelCentredAboveItsAnchorThatFadesOutAtTheEnd) {
  FloatingLabel* l = label(1.5, Vec3(1, 2, 3));
  TextLabel plain(0, 0, 0, "AB", font.get(), 0xFFFFFFFF);
  EXPECT_DOUBLE_EQ(1.5, l->duration);
  EXPECT_DOUBLE_EQ(0.25, l->fadeOut);
  EXPECT_DOUBLE_EQ(0.0, l->fadeIn);
  EXPECT_DOUBLE_EQ(0.0, l->delay);
  EXPECT_FALSE(l->bShadow);
  EXPECT_TRUE(l->bAutoDelete);
  EXPECT_EQ(0x44, l->alignment);
  EXPECT_EQ(Vec3(1, 2, 3), l->velocity);
  EXPECT_EQ(plain.getClass(), l->getClass()) << "reports the class of its base";
}

// Alpha holds until the last quarter second, falls to 0 at the end; the label moves by
// velocity x dt every tick and is deleted by its parent after its life.
TEST_F(FloatingLabelTest, DriftsFadesAndDiesAfterItsDuration) {
  FloatingLabel* l = label(1.0, Vec3(40, -20, 0));
  struct Step {
    double dt;
    uint32_t alpha;
    float x, y;
  } steps[] = {{0.5, 255, 20, -10}, {0.25, 255, 30, -15}, {0.125, 127, 35, -17.5f}, {0.125, 0, 40, -20}};
  for (const Step& s : steps) {
    parent.tick(0, s.dt);
    SCOPED_TRACE(l->elapsed);
    EXPECT_EQ(s.alpha, l->color.getA());
    EXPECT_FLOAT_EQ(s.x, l->position.x);
    EXPECT_FLOAT_EQ(s.y, l->position.y);
    EXPECT_FLOAT_EQ(s.x, l->xform._41) << "the transform follows the position";
    EXPECT_FLOAT_EQ(s.y, l->xform._42);
    EXPECT_FALSE(l->bDead);
    ASSERT_EQ(l, parent.firstChild);
  }
  parent.tick(0, 0.125);  // its life is over: it flags itself dead and the parent deletes it
  EXPECT_EQ(nullptr, parent.firstChild);
}

TEST_F(FloatingLabelTest, DriftsDuringItsDelay) {
  FloatingLabel* l = label(1.0, Vec3(8, 4, 0));
  l->delay = 0.5;
  l->tick(0, 0.25);
  EXPECT_DOUBLE_EQ(0.0, l->elapsed);
  EXPECT_FLOAT_EQ(2.0f, l->position.x);
  EXPECT_FLOAT_EQ(1.0f, l->position.y);
}

// Drawn where it has drifted to: centred on its x, the glyphs' bottom on its y, without a shadow
// even when text shadows are on.
TEST_F(FloatingLabelTest, DrawsCentredAboveItsPositionWithoutShadow) {
  setPixelCamera(g);
  g.graphics->bTextShadows = true;
  FloatingLabel* l = label(10.0, Vec3(40, 20, 0));
  l->tick(0, 0.5);  // at (20, 10)
  g.graphics->clear(0xFF808080);
  l->render();
  std::vector<uint32_t> pixels = g.grab();
  int cx = g.width() / 2, cy = g.height() / 2;
  LitBox text = findLit(pixels, g.width(), 0, 0, g.width(), g.height(), 0x80);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(cy - 10 - 6, text.top);
  EXPECT_EQ(cy - 10 - 1, text.bottom);
  EXPECT_NEAR(cx + 20, (text.left + text.right + 1) / 2.0, 1.0);
  int shaded = 0;
  for (uint32_t p : pixels) shaded += int((p >> 16) & 0xFF) < 0x80;
  EXPECT_EQ(0, shaded);
}

}  // namespace
