/*
 * Checks a shock ring's mesh, radii and alpha by ticking it with chosen steps and reading back its
 * vertices and colour. The last two constructor arguments set the share of its life at which the
 * hole opens and the progress per second.
 */
#include "effects/ShockRing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectsFixture.h"
#include "graphics/RingQuad.h"

namespace {

class ShockRingTest : public EffectsFixture {
protected:
  // Radii of the ring's first vertex pair (the outer and inner edge at angle 0).
  static std::pair<float, float> radii(const ShockRing& ring) {
    const Vertex* v = ring.pSkin->vertexBuffer.pVertexArray;
    return {std::hypot(v[0].x, v[0].y), std::hypot(v[1].x, v[1].y)};
  }
};

TEST_F(ShockRingTest, SegmentsFollowTheDetailSetting) {
  struct Case { int detail, segments; };
  for (Case c : {Case{EffectDetail::HIGH, 64}, Case{EffectDetail::LOW, 32}}) {
    EffectDetail::pinForTests(c.detail);
    ShockRing ring(0, 0, 0, 0xFFFFFFFF, 800, 0.25, 1.25);
    EXPECT_EQ(c.segments, static_cast<RingQuad*>(ring.pSkin)->segments);
    // An outer and an inner vertex per segment, plus one more pair to close the ring: 64 segments
    // give 130.
    EXPECT_EQ(2 * c.segments + 2, ring.pSkin->vertexBuffer.vertices);
  }
}

TEST_F(ShockRingTest, StaysAFilledDiscUntilTheHoleOpens) {
  ShockRing ring(0, 0, 0, 0xFFFF8000, 800, 0.75, 0.5);  // 2 s life, hole from 1.5 s
  // Each tick adds 0.25 * 0.5 = 0.125 to the progress, so the sixth lands exactly on 0.75, where
  // the hole is still closed.
  for (int i = 1; i <= 6; i++) {
    ring.tick(0, 0.25);
    auto [outer, inner] = radii(ring);
    EXPECT_NEAR(800.0f * 0.125f * i, outer, 0.05f) << i;
    EXPECT_NEAR(0.0f, inner, 1e-3) << i;
  }
  ring.tick(0, 0.25);  // p = 0.875: the hole is half open
  // (0.875 - 0.75) / 0.25 = 0.5 of the full radius 800, not of the present outer radius 700.
  EXPECT_NEAR(400.0f, radii(ring).second, 0.05f);
  EXPECT_EQ(0x00FF8000u, uint32_t(ring.color) & 0x00FFFFFF) << "colour bytes kept";
}

TEST_F(ShockRingTest, AlphaFallsFromOpaqueToZeroWithoutWrapping) {
  ShockRing ring(0, 0, 0, 0xFFFFFFFF, 800, 0.25, 1.25);
  ring.tick(0, 0.0);
  EXPECT_EQ(255, ring.color.getA());
  int last = 255;
  while (!ring.bDead) {
    ring.tick(0, 0.05);
    EXPECT_LE(ring.color.getA(), last);
    // Comparing with the previous alpha catches a value that drops below 0 and comes back as a
    // large byte.
    last = ring.color.getA();
  }
  EXPECT_EQ(0, last);
  ring.tick(0, 0.5);
  EXPECT_EQ(0, ring.color.getA()) << "past the end it stays at 0";
}

}  // namespace
