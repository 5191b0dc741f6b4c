/*
 * Checks the laser beam's quad and the two flares it holds at its ends. The constructor takes a
 * start point, a length and an angle, and places the quad's centre half a length along that angle.
 * Length changes how often the texture repeats, not how long the beam lives. While ticking, the
 * beam scrolls u and shrinks its flares until all go together.
 */
#include "effects/LaserBeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/EffectsFixture.h"
#include "effects/LaserBeamGreen.h"

namespace {

class LaserBeamTest : public EffectsFixture {
protected:
  // The span of u over the beam's vertices, in texture widths.
  static float uSpan(const LaserBeam& beam) {
    const VertexBuffer& vb = beam.pSkin->vertexBuffer;
    float lo = vb.pVertexArray[0].u, hi = lo;
    for (int i = 0; i < vb.vertices; i++) {
      lo = std::min(lo, vb.pVertexArray[i].u);
      hi = std::max(hi, vb.pVertexArray[i].u);
    }
    return hi - lo;
  }
};

TEST_F(LaserBeamTest, LongerBeamRepeatsTheFrameInsteadOfStretchingIt) {
  // One texel of u per unit of length, whatever the beam's length.
  float texels = static_cast<float>(texture("laser")->pixelWidth);
  LaserBeam shortBeam(0, 0, 0, 64, 0, 1);
  LaserBeam longBeam(0, 0, 0, 256, 0, 1);
  // The sheet is four frames of 32 texels, 128 wide, so length 64 spans 0.5 and length 256 spans 2
  // texture widths.
  EXPECT_NEAR(64.0f / texels, uSpan(shortBeam), 1e-5);
  EXPECT_NEAR(256.0f / texels, uSpan(longBeam), 1e-5);
  EXPECT_FLOAT_EQ(256.0f, longBeam.pSkin->width);
  EXPECT_FLOAT_EQ(8.0f, longBeam.pSkin->height);
}

TEST_F(LaserBeamTest, FlaresSitAtBothEndsAndTheBeamStartsAtItsPosition) {
  LaserBeam beam(10, 20, 0, 100, 3.14159265f / 2, 3);
  EXPECT_FLOAT_EQ(2.0f, beam.widthFactor);
  EXPECT_EQ(skin("flareSmall:2"), beam.startFlare->pSkin);
  EXPECT_EQ(Vec3(10, 20, 0), beam.startFlare->position);
  EXPECT_NEAR(10.0f, beam.endFlare->position.x, 1e-4);
  // An angle of pi / 2 points along +y, so the end lies at 20 + 100.
  EXPECT_NEAR(120.0f, beam.endFlare->position.y, 1e-4);
  Vec3 start;
  beam.local2world(start, Vec3(-50, 0, 0));  // the left edge's middle
  EXPECT_NEAR(10.0f, start.x, 1e-3);
  EXPECT_NEAR(20.0f, start.y, 1e-3);
  LaserBeamGreen green(0, 0, 0, 50, 0, 0);
  EXPECT_EQ(skin("flareSmall:0"), green.startFlare->pSkin);
  EXPECT_EQ(0xFF00FF00u, uint32_t(green.endFlare->color));
  EXPECT_EQ(texture("laserGreen"), static_cast<Quad*>(green.pSkin)->texture);
}

TEST_F(LaserBeamTest, BeamsFiredTogetherStartTheirTextureAtDifferentOffsets) {
  LaserBeam a(0, 0, 0, 100, 0, 0), b(0, 0, 0, 100, 0, 0);
  // Equal arguments still give different u, as each beam draws its own starting offset.
  EXPECT_NE(a.pSkin->vertexBuffer.pVertexArray[0].u, b.pSkin->vertexBuffer.pVertexArray[0].u);
}

TEST_F(LaserBeamTest, LivesATenthOfASecondTimesTwoWhateverItsLengthAndScrolls) {
  for (float length : {20.0f, 700.0f}) {
    LaserBeam beam(0, 0, 0, length, 0, 1);
    float u0 = beam.pSkin->vertexBuffer.pVertexArray[0].u;
    int ticks = ticksUntilDead(beam, 0.01);
    // 0.2 s is 20 ticks; the extra one allows for rounding.
    EXPECT_GE(ticks, 20) << length;
    EXPECT_LE(ticks, 21) << length;
    // u falls by 0.005 a tick, 0.1 over 20 ticks.
    EXPECT_NEAR(u0 - 0.5f * 1.0f * 0.01f * ticks, beam.pSkin->vertexBuffer.pVertexArray[0].u, 1e-4);
    EXPECT_NEAR(0.0f, beam.startFlare->scale.x, 1e-6) << "flares gone with it";
    EXPECT_NEAR(0.0f, beam.endFlare->scale.x, 1e-6);
  }
}

}  // namespace
