/*
 * Checks the geometry of textured quads and the shapes built from them: corner positions, texture
 * coordinates and vertex counts, against values worked out by hand. The fixture supplies a 64 x 32
 * texture, so a texture coordinate here is a pixel position divided by 64 or 32. Shapes take a
 * source quad on that texture and the tests read their vertex arrays directly, while the drawing
 * tests read an engine counter that keeps adding up within a test.
 */
#include "graphics/Quad.h"

#include <gtest/gtest.h>

#include "engine/BezierPath.h"
#include "graphics/CroppedQuad.h"
#include "graphics/FrameSkin.h"
#include "graphics/Renderable.h"
#include "graphics/RingQuad.h"
#include "graphics/StripQuad.h"
#include "graphics/Texture.h"
#include "support/SceneFixture.h"

namespace {

class QuadTest : public SceneFixture {
protected:
  QuadTest() {
    // Has to precede the texture: with simulation on, a small texture becomes 256 x 256 and the
    // divisors 64 and 32 no longer hold.
    graphics->bSimulate256x256TextureHW = false;
    owned = std::make_unique<Texture>(64, 32);
  }
  Quad* source(int left, int top, int bottom, int right) {
    auto* q = new Quad(owned.get());
    q->setTextureRect(left, top, bottom, right);
    owned->frames.push_back(q);
    return q;
  }
  int vertices() const { return t.engine->frameStats[Qov::STAT_VERTICES]; }
  std::unique_ptr<Texture> owned;
};

TEST_F(QuadTest, PointInsideAndOrigins) {
  Skin skin;
  skin.width = skin.height = 10;
  EXPECT_TRUE(skin.isPointInside(-5, -5, 0));
  EXPECT_FALSE(skin.isPointInside(5, 0, 0));
  EXPECT_FALSE(skin.isPointInside(0, 5, 0));
  skin.width = 40;
  skin.height = 20;
  struct Case { int code; Vec3 origin; };
  for (Case c : {Case{1, {-20, -10, 0}}, {3, {20, -10, 0}}, {8, {0, 10, 0}}, {0, {0, 0, 0}}, {5, {0, 0, 0}}}) {
    skin.setOrigin(c.code);
    EXPECT_EQ(c.origin, skin.origin) << c.code;
  }
  // Codes 10 and -1 leave the origin as code 9 set it.
  skin.setOrigin(9);
  skin.setOrigin(10);
  skin.setOrigin(-1);
  EXPECT_EQ(Vec3(20, 10, 0), skin.origin);
}

TEST_F(QuadTest, FlippedQuadHasPositiveHeightAndFlippedCoordinates) {
  // Top 16 lies below bottom 0 in the image, which flips the quad: v is 16/32 = 0.5 at the top
  // edge.
  Quad* q = source(0, 16, 0, 32);
  EXPECT_FLOAT_EQ(32.0f, q->width);
  EXPECT_FLOAT_EQ(16.0f, q->height);
  const Vertex* v = q->vertexBuffer.pVertexArray;
  EXPECT_FLOAT_EQ(8.0f, v[0].y);
  EXPECT_FLOAT_EQ(0.5f, v[0].v) << "the top edge carries v0";
  EXPECT_FLOAT_EQ(0.0f, v[3].v);
  EXPECT_FLOAT_EQ(0.5f, v[3].u);
}

TEST_F(QuadTest, CroppedQuadMovesItsEdgesIn) {
  CroppedQuad bar;
  bar.setSource(source(0, 0, 8, 40));
  EXPECT_EQ(Vec3(20, 0, 0), bar.origin);
  // The bar spans x -20..20. Cutting 10 moves the left edge to -10; cutting 50 is limited to the
  // width 40, so the right edge stops at 20 - 40 = -20.
  bar.crop(10, 50);
  const Vertex* v = bar.vertexBuffer.pVertexArray;
  EXPECT_FLOAT_EQ(-10.0f, v[0].x);
  EXPECT_FLOAT_EQ(10.0f / 64, v[2].u);
  EXPECT_FLOAT_EQ(-20.0f, v[1].x) << "a cut past the width is clamped";
  EXPECT_FLOAT_EQ(40.0f, bar.width);
}

TEST_F(QuadTest, StripQuadsOfFewSegmentsAreSafe) {
  Quad* src = source(0, 0, 8, 32);
  for (int n : {0, 1}) {
    StripQuad strip(n);
    strip.setSource(src);
    strip.buildTaper(100, 10, 20);
    strip.buildBulge(100, 10, 20);
    EXPECT_EQ(2 * n, strip.vertexBuffer.vertices);
    if (n == 1) {
      EXPECT_FLOAT_EQ(50.0f, strip.vertexBuffer.pVertexArray[0].x);
    }
  }
  StripQuad strip(3);
  strip.setSource(src);
  strip.buildTaper(100, 10, 20);
  const Vertex* v = strip.vertexBuffer.pVertexArray;
  EXPECT_FLOAT_EQ(50.0f, v[0].x);
  EXPECT_FLOAT_EQ(10.0f, v[0].y) << "w1 at the +x end";
  EXPECT_FLOAT_EQ(-5.0f, v[5].y) << "w0 at the -x end";
  EXPECT_FLOAT_EQ(src->u1, v[0].u);
  EXPECT_FLOAT_EQ(src->v1, v[5].v);
  // Rebuilds in the same vertex array, since v is read again; the middle pair now has half of 20.
  strip.buildBulge(100, 10, 20);
  EXPECT_FLOAT_EQ(10.0f, v[2].y);
}

TEST_F(QuadTest, RingQuadClosesOnItself) {
  // Eight segments need nine vertex pairs: the last repeats the first position but carries its own
  // u of 2.
  RingQuad ring(8);
  ring.setSource(source(0, 0, 8, 32), 2.0f);
  ring.buildRing(10, 20);
  const Vertex* v = ring.vertexBuffer.pVertexArray;
  EXPECT_FLOAT_EQ(40.0f, ring.width);
  EXPECT_FLOAT_EQ(v[0].x, v[16].x);
  EXPECT_FLOAT_EQ(v[1].y, v[17].y);
  EXPECT_FLOAT_EQ(2.0f, v[16].u);
  EXPECT_NEAR(10.0f, v[4].y, 1e-5) << "counter-clockwise from +x";
}

TEST_F(QuadTest, FrameSkinKeepsBordersAndDrawsItsStrips) {
  FrameSkin frame(source(0, 0, 16, 32));
  frame.setBorders(4, 0, 0, 4);
  frame.setSize(100, 0);
  EXPECT_FLOAT_EQ(16.0f, frame.height) << "takes the source quad's height";
  const Vertex* v = frame.vertexBuffer.pVertexArray;
  EXPECT_FLOAT_EQ(-46.0f, v[10].x);
  EXPECT_FLOAT_EQ(4.0f / 64, v[10].u);
  Renderable owner;
  owner.bSkipVisibility = 1;
  owner.setSkin(&frame);
  owner.render();
  EXPECT_EQ(8, vertices()) << "top and bottom borders 0: the middle strip only";
  // Three strips of 8 vertices now add 24 to the earlier 8.
  frame.setBorders(4, 2, 2, 4);
  owner.render();
  EXPECT_EQ(8 + 24, vertices());
}

TEST_F(QuadTest, DrawAtAndBezierDebugDrawing) {
  Quad* q = source(0, 0, 8, 8);
  q->drawAt(10, 10, 0, 0xFFFFFFFF);
  EXPECT_EQ(4, vertices());
  BezierPath path;
  path.addPoint(Vec3(0, 0, 0), Vec3(50, 0, 0));
  path.addPoint(Vec3(100, 0, 0), Vec3(50, 0, 0));
  path.render();
  EXPECT_EQ(4 + 32 + 4 + 2 + 2, vertices());
}

}  // namespace
