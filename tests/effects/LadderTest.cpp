/*
 * Lays a ladder along a curved path and reads the strip back from its vertex buffer. Vertices come
 * in left and right pairs, and u holds the distance along the path divided by the texture width,
 * so the tests can recover each pair's place and evaluate the path there again. layAlongPath may
 * be called repeatedly on one ladder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/CutsceneFixture.h"
#include "effects/Ladder.h"
#include "engine/BezierPath.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

class LadderTest : public CutsceneFixture {
protected:
  LadderTest() {
    path.addPoint(Vec3(0, 0, 0), Vec3(50, 0, 0));
    path.addPoint(Vec3(100, 50, 0), Vec3(50, 0, 0));
  }
  // The distance along the path of each vertex pair, read back from its texture u.
  std::vector<float> pairDistances(Ladder& ladder) {
    const VertexBuffer& vb = ladder.pQuad->vertexBuffer;
    std::vector<float> out;
    // Both vertices of a pair share a distance, so reading the left one is enough.
    for (int i = 0; i + 1 < vb.vertices; i += 2) out.push_back(vb.pVertexArray[i].u * texWidth());
    return out;
  }
  float texWidth() { return float(ladder.pQuad->texture->pixelWidth); }
  BezierPath path;
  Ladder ladder;
};

TEST_F(LadderTest, PairsSitEveryTwelveUnitsWithTheLastAtTheEnd) {
  struct Case {
    float length;
    std::vector<float> distances;
  };
  // There are floor(length / 12) + 2 pairs: 25 gives 0, 12, 24 and the end at 25. An exact
  // multiple such as 24 repeats its last pair, and a negative length counts as 0.
  const Case cases[] = {
      {0.0f, {0, 0}}, {24.0f, {0, 12, 24, 24}}, {25.0f, {0, 12, 24, 25}}, {-5.0f, {0, 0}}, {11.0f, {0, 11}},
  };
  for (const Case& c : cases) {
    ladder.layAlongPath(&path, c.length);
    const std::vector<float> d = pairDistances(ladder);
    ASSERT_EQ(d.size(), c.distances.size()) << c.length;
    for (size_t i = 0; i < d.size(); i++) EXPECT_NEAR(d[i], c.distances[i], 1e-3) << c.length << " pair " << i;
  }
}

TEST_F(LadderTest, EachPairStraddlesThePathAcrossItsDirection) {
  ladder.layAlongPath(&path, 60.0f);
  const VertexBuffer& vb = ladder.pQuad->vertexBuffer;
  const float halfW = 8.0f;  // frame 0 of "ladder" is 16 high
  for (int i = 0; i < vb.vertices; i += 2) {
    const Vertex& left = vb.pVertexArray[i];
    const Vertex& right = vb.pVertexArray[i + 1];
    float angle = 0.0f;
    Vec3 at;
    path.evaluate(at, left.u * texWidth(), &angle);
    EXPECT_NEAR((left.x + right.x) / 2, at.x, 1e-3);
    EXPECT_NEAR((left.y + right.y) / 2, at.y, 1e-3);
    // The left vertex lies a half-width to the left of the direction of travel.
    EXPECT_NEAR(left.x - at.x, -halfW * std::sin(angle), 1e-3);
    EXPECT_NEAR(left.y - at.y, halfW * std::cos(angle), 1e-3);
    EXPECT_FLOAT_EQ(left.v, 0.0f);
    // v spans the frame's 16 rows as a share of the whole texture's height.
    EXPECT_FLOAT_EQ(right.v, 16.0f / float(ladder.pQuad->texture->pixelHeight));
    EXPECT_EQ(left.diffuse, 0xFFFFFFFFu);
  }
}

TEST_F(LadderTest, LayingAgainLengthensTheSameStripAndDraws) {
  ladder.layAlongPath(&path, 12.0f);
  Skin* skin = ladder.pSkin;
  ladder.layAlongPath(&path, 100.0f);
  EXPECT_EQ(ladder.pSkin, skin);
  // 100 / 12 cuts to 8, so 10 pairs or 20 vertices.
  EXPECT_EQ(ladder.pQuad->vertexBuffer.vertices, 2 * (8 + 2));
  ladder.bSkipVisibility = 1;
  IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
  // Direct3D 8 expects drawing between BeginScene and EndScene; the test only needs render to get
  // through.
  device->BeginScene();
  ladder.render();
  device->EndScene();
}
