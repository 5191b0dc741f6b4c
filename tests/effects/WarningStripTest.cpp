/*
 * Checks the ring-shaped warning strip: how often its pattern repeats, where its band and caption
 * lie, how it fades and turns, and what its two banner variants say. The fixture registers a
 * generated font before any strip is built, since a strip makes a text label. Strips are ticked
 * directly with chosen time steps, so alpha and rotation are predictable.
 */
#include "effects/WarningStrip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/DangerZoneBanner.h"
#include "effects/EffectsFixture.h"
#include "effects/SafeZoneBanner.h"
#include "graphics/FontQuad.h"
#include "graphics/RingQuad.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"
#include "support/GeneratedFont.h"

namespace {

class WarningStripTest : public EffectsFixture {
protected:
  WarningStripTest() {
    glyphs.reset(makeGlyphTexture(std::vector<GlyphCellSize>(223, GlyphCellSize{4, 6})));
    font.addSourceTexture(glyphs.get(), 0xFFFF);
    t.engine->resourceManager->addResource("fontSmallOutline", &font);
  }
  std::unique_ptr<Texture> glyphs;
  FontQuad font;
};

TEST_F(WarningStripTest, RepeatCountIsOnePerStripLengthInQuarters) {
  struct Case { float radius, repeat; };
  // The values fit the circumference over 256, rounded down to a quarter: radius 200 gives 1256.6
  // / 256 = 4.91, so 4.75. Radius 40.7 falls just short of one full length.
  for (Case c : {Case{0, 0}, Case{200, 4.75f}, Case{40.7f, 0.75f}, Case{1000, 24.5f}})
    EXPECT_FLOAT_EQ(c.repeat, WarningStrip::repeatCount(c.radius)) << c.radius;
}

TEST_F(WarningStripTest, BandStraddlesTheRadiusWithItsCaptionAtTheCentre) {
  for (float radius : {0.0f, 200.0f}) {
    WarningStrip strip(10, 20, 0, radius, 0xFFFFAD00, "ZONE");
    const Vertex* v = strip.pSkin->vertexBuffer.pVertexArray;
    EXPECT_NEAR(radius + 8.0f, std::hypot(v[0].x, v[0].y), 1e-3) << radius;
    // At radius 0 the inner edge lies 8 units beyond the centre, hence the absolute value.
    EXPECT_NEAR(std::fabs(radius - 8.0f), std::hypot(v[1].x, v[1].y), 1e-3) << radius;
    ASSERT_EQ(1u, strip.countChildren());
    auto* caption = static_cast<TextLabel*>(strip.firstChild);
    EXPECT_EQ("ZONE", caption->text);
    EXPECT_EQ(0x15, caption->alignment);
    EXPECT_FALSE(caption->bShadow);
    EXPECT_EQ(Vec3(10, 20, 0), caption->position);
    EXPECT_DOUBLE_EQ(3.0, caption->duration);
  }
}

TEST_F(WarningStripTest, FadesInStaysFadesOutAndTurns) {
  WarningStrip strip(0, 0, 0, 100, 0xFF00FF00, "SAFE");
  // The four ticks see elapsed 0, 0.25, 0.5 and 2.75, so 127 is the middle of a half-second ramp
  // at either end.
  struct Step { double dt; int alpha; };
  // Alpha is taken from the elapsed time before each tick's advance.
  for (Step s : {Step{0.25, 0}, Step{0.25, 127}, Step{2.25, 255}, Step{0.25, 127}}) {
    strip.tick(0, s.dt);
    EXPECT_EQ(s.alpha, strip.color.getA()) << strip.elapsed;
  }
  EXPECT_FALSE(strip.bDead) << "elapsed 3.0 has not exceeded the duration";
  strip.tick(0, 0.25);
  EXPECT_EQ(0, strip.color.getA());
  EXPECT_TRUE(strip.bDead);
  EXPECT_NEAR(3.25 / 8, strip.rotation.z, 1e-5);
}

TEST_F(WarningStripTest, BannersShowTheirTextInTheirColour) {
  Language language;
  t.engine->language = &language;
  language.setCurrentLanguage(Language::ENGLISH);
  DangerZoneBanner danger(0, 0, 0, 50);
  SafeZoneBanner safe(0, 0, 0, 50);
  EXPECT_EQ(0xFFFFAD00u, uint32_t(danger.color));
  EXPECT_EQ(0xFF00FF00u, uint32_t(safe.color));
  EXPECT_EQ("DANGER ZONE!", static_cast<TextLabel*>(danger.firstChild)->text);
  EXPECT_EQ("SAFE ZONE", static_cast<TextLabel*>(safe.firstChild)->text);
  // The language is a local, so the engine must not keep its address after the test.
  t.engine->language = nullptr;
}

}  // namespace
