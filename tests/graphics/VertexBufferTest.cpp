/*
 * Checks how a vertex buffer counts, clamps, recolours, resizes and draws its vertices, using the
 * device that the scene fixture sets up. Most tests fill a buffer, act on it and then read the
 * engine's frame statistics, the vertex array or a render state. The statistics add up over a
 * test, and filling a buffer uploads it, so checks that follow other work compare against a value
 * taken beforehand. The last test draws rectangles and looks at the pixels instead.
 */
#include "graphics/VertexBuffer.h"

#include <gtest/gtest.h>

#include "engine/Rect.h"
#include "graphics/Texture.h"
#include "support/SceneFixture.h"

namespace {

class VertexBufferTest : public SceneFixture {
protected:
  int stat(int which) const { return t.engine->frameStats[which]; }
  // The y value alternates between 0 and 1, so four vertices become (0,0), (1,1), (2,0), (3,1), a
  // zigzag that suits a triangle strip. The array is changed first and then uploaded by update().
  static void fill(VertexBuffer& vb, uint32_t color) {
    for (int i = 0; i < vb.vertices; i++) vb.pVertexArray[i] = Vertex{float(i), float(i % 2), 0, color, 0, 0};
    vb.update();
  }
};

TEST_F(VertexBufferTest, PrimitiveCountsPerType) {
  struct Case { int type, n, primitives; };
  // Leftover vertices are dropped: 5 in pairs make 2 primitives and 7 in threes make 2. The
  // connected types lose one or two to the start, so 5 give 4 and 6 give 4. A type outside 0 to 5
  // yields -1.
  for (Case c : {Case{0, 5, 5}, {1, 5, 2}, {2, 5, 4}, {3, 7, 2}, {4, 6, 4}, {5, 6, 4}, {6, 6, -1}, {-1, 6, -1}})
    EXPECT_EQ(c.primitives, VertexBuffer::primitiveCount(c.type, c.n)) << "type " << c.type;
}

TEST_F(VertexBufferTest, DrawCountsTheVerticesOfItsClampedRange) {
  VertexBuffer vb(6);
  fill(vb, 0xFFFFFFFF);
  struct Case { int first, count, counted; };
  // For six vertices, a count of -1 means up to the end, so a start of 2 leaves 4. A count of 10
  // from 4 is cut to 2, and a start past the end draws nothing. A negative start moves to 0
  // without shortening the count, so -3 with 2 still counts 2.
  for (Case c : {Case{0, 5, 5}, {2, -1, 4}, {4, 10, 2}, {10, 5, 0}, {-3, 2, 2}}) {
    int before = stat(Qov::STAT_VERTICES);
    vb.draw(nullptr, VertexBuffer::LINELIST, c.first, c.count);
    EXPECT_EQ(c.counted, stat(Qov::STAT_VERTICES) - before) << c.first << ", " << c.count;
  }
}

TEST_F(VertexBufferTest, UnknownPrimitiveTypeIsFatal) {
  VertexBuffer vb(4);
  fill(vb, 0xFFFFFFFF);
  for (int type : {6, -1}) {
    try {
      vb.draw(nullptr, type, 0, -1);
      // Records the failure without leaving the test, so the other type is tried too.
      ADD_FAILURE() << "no fatal error for type " << type;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Unknown primitive type " + std::to_string(type)));
    }
  }
}

TEST_F(VertexBufferTest, EmptyBufferIsSafeAndCountsNothing) {
  VertexBuffer vb(0);
  vb.setColor(0xFF00FF00, false);
  vb.setColor(0xFF00FF00, true);
  vb.update();
  vb.draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
  // An empty buffer returns before its type is looked at: 99 would be fatal with vertices present.
  vb.draw(nullptr, 99, 0, -1);
  EXPECT_EQ(0, stat(Qov::STAT_VERTICES));
  EXPECT_EQ(0, stat(Qov::STAT_VB_WRITES));
  EXPECT_EQ(nullptr, vb.pVertexArray);
}

TEST_F(VertexBufferTest, ResizeKeepsContentsForTheSameCount) {
  VertexBuffer vb(4);
  fill(vb, 0xFF123456);
  Vertex* array = vb.pVertexArray;
  // The same count must keep the very same array, so pointers into it stay valid.
  vb.resize(4);
  EXPECT_EQ(array, vb.pVertexArray);
  EXPECT_EQ(0xFF123456u, vb.pVertexArray[3].diffuse);
  vb.resize(8);
  EXPECT_EQ(8, vb.vertices);
  EXPECT_NE(nullptr, vb.dxVBuffer);
  vb.resize(0);
  EXPECT_EQ(nullptr, vb.pVertexArray);
  EXPECT_EQ(nullptr, vb.dxVBuffer);
}

TEST_F(VertexBufferTest, SetColorWithAndWithoutTextureFactor) {
  VertexBuffer vb(4);
  fill(vb, 0xFFFFFFFF);
  int writes = stat(Qov::STAT_VB_WRITES);
  vb.setColor(0xFFFFFFFF, false);
  EXPECT_EQ(writes, stat(Qov::STAT_VB_WRITES)) << "an unchanged colour uploads nothing";
  vb.setColor(0x80FF0000, false);
  EXPECT_EQ(writes + 1, stat(Qov::STAT_VB_WRITES));
  for (int i = 0; i < 4; i++) EXPECT_EQ(0x80FF0000u, vb.pVertexArray[i].diffuse);

  // From here a colour change touches only the first vertex and uploads nothing. The draw then
  // hands the colour to the device as the texture factor, and the other vertices keep the old one.
  graphics->bTFACTORSupport = true;
  vb.setColor(0xFF00FF00, false);
  EXPECT_EQ(writes + 1, stat(Qov::STAT_VB_WRITES));
  EXPECT_EQ(0xFF00FF00u, vb.pVertexArray[0].diffuse);
  EXPECT_EQ(0x80FF0000u, vb.pVertexArray[1].diffuse);
  vb.draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
  DWORD factor = 0;
  graphics->dxDevice->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(0xFF00FF00u, factor);
  // Passing true writes the colour into all vertices and uploads them even with texture factor
  // support.
  vb.setColor(0xFF0000FF, true);
  EXPECT_EQ(writes + 2, stat(Qov::STAT_VB_WRITES));
  for (int i = 0; i < 4; i++) EXPECT_EQ(0xFF0000FFu, vb.pVertexArray[i].diffuse);
}

TEST_F(VertexBufferTest, DebugPassesFollowTexturedDraws) {
  Texture texture(8, 8);
  VertexBuffer vb(4);
  fill(vb, 0x80FF0000);
  // With both bits set, a textured draw of 4 vertices is followed by two more passes over them: 4
  // + 4 + 4 = 12. The passes leave the array white, so the fill colour is gone afterwards.
  t.engine->debugLevel = 0x40 | 0x08;
  vb.draw(&texture, VertexBuffer::TRIANGLESTRIP, 0, -1);
  EXPECT_EQ(12, stat(Qov::STAT_VERTICES)) << "the draw, the white cover and the wire outline";
  for (int i = 0; i < 4; i++) EXPECT_EQ(0xFFFFFFFFu, vb.pVertexArray[i].diffuse);
  int before = stat(Qov::STAT_VERTICES);
  vb.draw(nullptr, VertexBuffer::TRIANGLESTRIP, 0, -1);
  EXPECT_EQ(before + 4, stat(Qov::STAT_VERTICES)) << "untextured draws take no debug passes";
}

TEST_F(VertexBufferTest, AlphaBlendingIsOffOnlyWhileDrawingAnOpaqueTexture) {
  Texture texture(8, 8);
  texture.bHasAlpha = false;
  VertexBuffer vb(4);
  fill(vb, 0xFFFFFFFF);
  vb.draw(&texture, VertexBuffer::TRIANGLESTRIP, 0, -1);
  DWORD blend = 0;
  // Read after the draw has returned, so this shows that blending is on again.
  graphics->dxDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(static_cast<DWORD>(TRUE), blend);
}

TEST_F(VertexBufferTest, RectHelpersDrawTheirColour) {
  graphics->dxDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  Context context;
  context.render();  // the default camera's view transform
  context.camera->render();
  Rect{-100, 50, 100, -50}.drawFilled(0xFF00FF00);
  Rect{-200, 150, 200, -150}.drawOutline(0xFFFF0000);
  std::vector<uint32_t> pixels = grab();
  // Pixels are stored row by row, 800 to a row, and the world's origin is at column 400, row 300.
  // Column 250 is x = -150, between the filled edge at -100 and the outline at -200, so it stays
  // black. Row 150 is y = 150, as y grows upwards.
  EXPECT_TRUE(colorNear(pixels[300 * 800 + 400], 0xFF00FF00));
  EXPECT_TRUE(colorNear(pixels[300 * 800 + 250], 0xFF000000));
  EXPECT_TRUE(colorNear(pixels[(300 - 150) * 800 + 400], 0xFFFF0000, 8)) << "the outline's top edge";
}

}  // namespace
