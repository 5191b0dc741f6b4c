/*
 * Checks a textured strip that can be bent into a circular arc: its vertex layout, the mappings
 * between straight and bent coordinates, its extent and finally its pixels. Tests first build the
 * strip from a frame, then call setBend, which lays the vertices out again only when the bend
 * really changes. The strip also remembers the bend it had before the first change of a frame, and
 * the hit-test mappings depend on that and on the engine's frame number.
 */
#include "effects/BentQuad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/EffectsFixture.h"
#include "engine/Context.h"
#include "graphics/Renderable.h"
#include "engine/Qov.h"
#include "support/Pi.h"

namespace {

class BentQuadTest : public EffectsFixture {
protected:
  // "energyPull2:0" is 64 x 16: halfLength 32, halfThickness 8.
  void prepare(BentQuad& quad, int segments) {
    // The order matters: prepareStrip lays out the vertices from the frame's size and texture span
    // and from the segment count, so both must be in place. A test that wants bRotatedFrame sets
    // it before calling this.
    quad.copyFrame(*static_cast<Quad*>(skin("energyPull2:0")));
    quad.segments = segments;
    quad.prepareStrip();
  }
  static Vec3 vertex(const BentQuad& quad, int i) {
    const Vertex& v = quad.vertexBuffer.pVertexArray[i];
    return Vec3(v.x, v.y, v.z);
  }
};

TEST_F(BentQuadTest, StraightStripRunsFromRightToLeftInPairs) {
  BentQuad quad;
  prepare(quad, 5);
  ASSERT_EQ(10, quad.vertexBuffer.vertices);
  EXPECT_FLOAT_EQ(32.0f, quad.halfLength);
  EXPECT_FLOAT_EQ(8.0f, quad.halfThickness);
  const Quad& frame = *static_cast<Quad*>(skin("energyPull2:0"));
  for (int i = 0; i < 5; i++) {
    // segments counts vertex pairs, not the gaps between them: 5 pairs leave 4 gaps of 64 / 4 =
    // 16, so x runs 32, 16, 0, -16, -32.
    float x = 32.0f - 16.0f * i;
    EXPECT_EQ(Vec3(x, 8, 0), vertex(quad, 2 * i)) << i;
    EXPECT_EQ(Vec3(x, -8, 0), vertex(quad, 2 * i + 1)) << i;
    const Vertex& top = quad.vertexBuffer.pVertexArray[2 * i];
    const Vertex& bottom = quad.vertexBuffer.pVertexArray[2 * i + 1];
    EXPECT_FLOAT_EQ(frame.u1 + (frame.u0 - frame.u1) * i / 4.0f, top.u);
    EXPECT_FLOAT_EQ(top.u, bottom.u);
    EXPECT_FLOAT_EQ(frame.v0, top.v);
    EXPECT_FLOAT_EQ(frame.v1, bottom.v);
    EXPECT_EQ(0xFFFFFFFFu, top.diffuse);
  }
}

TEST_F(BentQuadTest, BendKeepsTheLeftEndAndSwingsTheRightEnd) {
  BentQuad quad;
  prepare(quad, 8);
  quad.setBend(PI / 2);
  // The middle line keeps its length of 64 when bent, so the radius is length / angle, here about
  // 40.74.
  EXPECT_FLOAT_EQ(64.0f / (PI / 2), quad.radius);
  // Last pair (the origin side) stays where the straight strip has it.
  EXPECT_NEAR(-32.0f, vertex(quad, 14).x, 1e-3);
  EXPECT_NEAR(8.0f, vertex(quad, 14).y, 1e-3);
  EXPECT_NEAR(-8.0f, vertex(quad, 15).y, 1e-3);
  // Pair 0 swung a quarter turn about the arc's centre (-32, r): it now points along +y.
  float r = quad.radius;
  // The upper vertex lies 8 nearer the centre than the middle line: 40.74 - 8 = 32.74 to the right
  // of x = -32, which gives about (0.74, 40.74).
  EXPECT_NEAR(-32.0f + (r - 8.0f), vertex(quad, 0).x, 1e-3);
  EXPECT_NEAR(r, vertex(quad, 0).y, 1e-3);
  // Every pair straddles the arc at the same distance from its centre.
  for (int i = 0; i < 8; i++) {
    // A positive bend puts the centre above the strip, which makes the upper edge the inner one
    // (about 32.7 from it) and the lower edge the outer one (about 48.7).
    Vec3 centre(-32.0f, r, 0.0f);
    EXPECT_NEAR(r - 8.0f, (vertex(quad, 2 * i) - centre).length(), 1e-2) << i;
    EXPECT_NEAR(r + 8.0f, (vertex(quad, 2 * i + 1) - centre).length(), 1e-2) << i;
  }
}

TEST_F(BentQuadTest, PointMappingsAreInverseForBothBendDirections) {
  BentQuad quad;
  prepare(quad, 8);
  // Zero covers the straight case, and each angle comes with both signs because the strip then
  // curls the other way.
  for (float bend : {0.0f, 0.7f, -0.7f, 2.5f, -2.5f}) {
    quad.setBend(bend);
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(32, 8, 0), Vec3(-20, -5, 0), Vec3(10, 3, 0)}) {
      Vec3 bent, back;
      quad.localToModel(bent, p);
      quad.modelToLocal(back, bent);
      EXPECT_NEAR(p.x, back.x, 1e-3) << bend;
      EXPECT_NEAR(p.y, back.y, 1e-3) << bend;
    }
  }
}

TEST_F(BentQuadTest, TinyBendStraightensExactly) {
  BentQuad straight, nearly;
  prepare(straight, 4);
  prepare(nearly, 4);
  // Bending first makes the next call replace a curved layout; a strip that was straight all along
  // could pass without any work. The comparison below is exact, so no trace of the 0.0005 may
  // remain.
  nearly.setBend(0.8f);
  nearly.setBend(0.0005f);
  EXPECT_EQ(0.0f, nearly.bend);
  for (int i = 0; i < 8; i++) EXPECT_EQ(vertex(straight, i), vertex(nearly, i)) << i;
  Vec3 p(5, 5, 0), out;
  nearly.localToModel(out, p);
  EXPECT_EQ(p, out);
}

TEST_F(BentQuadTest, SameBendLeavesTheVertexBufferUntouched) {
  BentQuad quad;
  prepare(quad, 4);
  quad.setBend(1.0f);
  quad.vertexBuffer.pVertexArray[0].x = 1234.0f;  // a marker that a new layout would overwrite
  quad.setBend(1.0f);
  EXPECT_EQ(1234.0f, quad.vertexBuffer.pVertexArray[0].x);
  quad.setBend(1.1f);
  EXPECT_NE(1234.0f, quad.vertexBuffer.pVertexArray[0].x);
}

TEST_F(BentQuadTest, HitTestsUseTheShapeFromBeforeTheFirstChangeOfTheFrame) {
  BentQuad quad;
  prepare(quad, 8);
  t.engine->frameNumber = 10;
  quad.setBend(0.5f);
  t.engine->frameNumber = 11;
  quad.setBend(1.0f);
  quad.setBend(1.5f);
  // Frame 11 changes the bend twice, and only the first change saves the old value. Had the second
  // saved too, prevBend would be 1.0.
  EXPECT_FLOAT_EQ(0.5f, quad.prevBend);
  Vec3 p(20, 4, 0), bentBefore, viaPrevious, local;
  quad.thirdPoint(viaPrevious, p);
  // A second strip, bent once to 0.5, gives the expected position independently of the saved
  // shape.
  BentQuad reference;
  prepare(reference, 8);
  reference.setBend(0.5f);
  reference.localToModel(bentBefore, p);
  EXPECT_NEAR(bentBefore.x, viaPrevious.x, 1e-3);
  EXPECT_NEAR(bentBefore.y, viaPrevious.y, 1e-3);
  quad.fourthPoint(local, bentBefore);
  EXPECT_NEAR(p.x, local.x, 1e-3) << "same frame: previous shape";
  // Nothing changes the bend in frame 12, so fourthPoint must now undo the current bend of 1.5.
  t.engine->frameNumber = 12;
  Vec3 bentNow;
  quad.localToModel(bentNow, p);
  quad.fourthPoint(local, bentNow);
  EXPECT_NEAR(p.x, local.x, 1e-3) << "a later frame: current shape";
}

TEST_F(BentQuadTest, RotatedFrameTakesItsLengthFromTheVSpan) {
  BentQuad quad;
  quad.bRotatedFrame = 1;
  prepare(quad, 3);
  EXPECT_FLOAT_EQ(16.0f, quad.width);
  EXPECT_FLOAT_EQ(64.0f, quad.height);
  const Quad& frame = *static_cast<Quad*>(skin("energyPull2:0"));
  // In a rotated frame u runs across the strip and v along it: vertices 0 and 1 differ in u, and
  // vertex 4, in the last of the three pairs, has reached v1.
  EXPECT_FLOAT_EQ(frame.u0, quad.vertexBuffer.pVertexArray[0].u);
  EXPECT_FLOAT_EQ(frame.u1, quad.vertexBuffer.pVertexArray[1].u);
  EXPECT_FLOAT_EQ(frame.v1, quad.vertexBuffer.pVertexArray[4].v);
}

TEST_F(BentQuadTest, HalfExtentCoversAHalfCircleBend) {
  BentQuad quad;
  prepare(quad, 16);
  Vec3 half;
  quad.getHalfExtent(half);
  EXPECT_FLOAT_EQ(32.0f, half.x);
  // The extent is asked for while the strip is straight, yet it already allows for a half circle:
  // radius 64 / PI, so the far end rises by 128 / PI (about 40.7), plus 8 for half the thickness.
  EXPECT_FLOAT_EQ(8.0f + 128.0f / PI, half.y);
  quad.setBend(PI);
  float reach = 0.0f;
  for (int i = 0; i < 32; i++) reach = std::max(reach, std::fabs(vertex(quad, i).y));
  EXPECT_LE(reach, half.y);
}

}  // namespace

namespace {

// Picture: a strip bent a quarter turn leaves the straight strip's far end empty and lies on its
// arc instead.
TEST_F(BentQuadTest, BentStripIsDrawnAlongItsArc) {
  Context context;
  context.clearColor = 0xFF000000;
  auto* sprite = new Renderable;
  context.appendChild(sprite);
  auto* quad = new BentQuad();
  prepare(*quad, 16);
  quad->setBend(PI / 2);
  quad->setOrigin(4);
  sprite->bOwnsSkin = 1;
  sprite->setSkin(quad);
  sprite->setPosition(0, 0, 0);
  context.render();
  std::vector<uint32_t> pixels = grab();
  // World (0, 0) is the centre of the 800 x 600 picture and y points up, so rows count down from
  // 300.
  auto at = [&](float x, float y) { return pixels[static_cast<size_t>(300 - y) * 800 + static_cast<size_t>(400 + x)]; };
  float r = 64.0f / (PI / 2);
  // Angles are taken about the arc's centre (0, r): -PI / 2 is the fixed left end at (0, 0) and 0
  // the far end at (r, r), so all three samples fall inside the quarter turn.
  for (float theta : {-1.3f, -0.8f, -0.25f}) {
    float x = r * std::cos(theta), y = r + r * std::sin(theta);
    EXPECT_TRUE(colorNear(at(x, y), 0xFFFFFFFF, 0)) << theta;
  }
  EXPECT_TRUE(colorNear(at(4, 0), 0xFFFFFFFF, 0)) << "the left end stays";
  EXPECT_TRUE(colorNear(at(60, 0), 0xFF000000, 0)) << "no straight strip";
  // About 22.7 from the centre (0, 40.7), well short of the inner edge at 32.7.
  EXPECT_TRUE(colorNear(at(20, 30), 0xFF000000, 0)) << "inside the arc";
}

}  // namespace
