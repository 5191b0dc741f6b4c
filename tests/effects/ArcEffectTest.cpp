/*
 * Checks the two bolts through their geometry instead of a picture: a test shapes a bolt with
 * setShape, ticks it where movement matters, and reads back vertices or per-pair fields. A bolt is
 * a strip of vertex pairs, so point k along it is vertices 2k and 2k + 1, the upper edge first.
 */
#include "effects/ArcEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectsFixture.h"
#include "effects/LightningArc.h"
#include "effects/PlasmaArc.h"

namespace {

class ArcEffectTest : public EffectsFixture {
protected:
  static const Vertex& vertex(const ArcEffect& arc, int i) { return arc.pSkin->vertexBuffer.pVertexArray[i]; }
};

TEST_F(ArcEffectTest, BoltEndsNeverMoveSideways) {
  LightningArc lightning;
  PlasmaArc plasma;
  struct Case { ArcEffect* arc; int pairs; };
  for (Case c : {Case{&lightning, LightningArc::PAIRS}, Case{&plasma, PlasmaArc::PAIRS}}) {
    c.arc->setShape(200, 0, 0);
    for (int i = 0; i < 30; i++) {
      c.arc->tick(i * 0.02, 0.02);
      // Upper vertex of the last pair, the left end of the bolt; pair 0 is the right end.
      int last = 2 * (c.pairs - 1);
      // "lightning"/"plasma*" frames are 16 high: the ends are a quarter of that each side.
      EXPECT_NEAR(4.0f, vertex(*c.arc, 0).y, 1e-4);
      EXPECT_NEAR(-4.0f, vertex(*c.arc, 1).y, 1e-4);
      EXPECT_NEAR(4.0f, vertex(*c.arc, last).y, 1e-4);
      EXPECT_NEAR(100.0f, vertex(*c.arc, 0).x, 1e-4);
      EXPECT_NEAR(-100.0f, vertex(*c.arc, last).x, 1e-4);
    }
  }
}

TEST_F(ArcEffectTest, ThicknessFactorGrowsWithLengthInFrames) {
  struct Case { float length, factor; };
  // The values follow the mean of 1 and the length in frame widths of 64: 128 is two widths, (1 +
  // 2) / 2 = 1.5, and 32 is half a width, (1 + 0.5) / 2 = 0.75.
  for (Case c : {Case{64, 1.0f}, Case{128, 1.5f}, Case{32, 0.75f}}) {
    PlasmaArc plasma;
    plasma.setShape(c.length, 0, 0);
    EXPECT_FLOAT_EQ(c.factor, plasma.thicknessFactor) << c.length;
    LightningArc lightning;
    lightning.setShape(c.length, 0, 0);
    EXPECT_FLOAT_EQ(c.factor, lightning.thicknessFactor) << c.length;
  }
}

TEST_F(ArcEffectTest, SameLengthKeepsTheWobbleButPlasmaStillSwitchesTexture) {
  LightningArc lightning;
  lightning.setShape(300, 0, 0);
  float amplitude = lightning.pairs[3].amplitude;
  lightning.setShape(300, 0, 0);
  EXPECT_EQ(amplitude, lightning.pairs[3].amplitude);
  lightning.setShape(300, 1.0f, 0);
  EXPECT_FLOAT_EQ(-300 * 0.125f, lightning.pairs[3].baseY) << "a bow lays the bolt again";
  PlasmaArc plasma;
  plasma.setShape(300, 0, 0);
  float plasmaAmplitude = plasma.pairs[5].amplitude;
  // Only the third argument differs, so the texture must change while the amplitudes stay as laid.
  plasma.setShape(300, 0, 1);
  EXPECT_EQ(texture("plasmaNoise"), static_cast<Quad*>(plasma.pSkin)->texture);
  EXPECT_EQ(plasmaAmplitude, plasma.pairs[5].amplitude);
  plasma.setShape(300, 0, 0);
  EXPECT_EQ(texture("plasmaSmooth"), static_cast<Quad*>(plasma.pSkin)->texture);
}

TEST_F(ArcEffectTest, TextureRepeatsAlongTheBoltAtTheFrameScale) {
  PlasmaArc plasma;
  plasma.setShape(192, 0, 0);  // three frame widths
  plasma.tick(0.0, 0.0);        // shift frac(0) = 0
  float u = vertex(plasma, 2 * (PlasmaArc::PAIRS - 1)).u - vertex(plasma, 0).u;
  const Quad& frame = *static_cast<Quad*>(skin("plasmaSmooth:0"));
  EXPECT_NEAR(3.0f * (frame.u1 - frame.u0), u, 1e-4);
}

TEST_F(ArcEffectTest, HiddenArcDoesNotWrithe) {
  LightningArc lightning;
  lightning.setShape(200, 0, 0);
  lightning.tick(0, 0.02);
  // Upper vertex of pair 3. An end vertex would prove nothing here, as the ends hold their height
  // in a visible bolt too.
  float y = vertex(lightning, 6).y;
  lightning.bHidden = 1;
  lightning.tick(0.02, 0.02);
  EXPECT_EQ(y, vertex(lightning, 6).y);
}

}  // namespace
