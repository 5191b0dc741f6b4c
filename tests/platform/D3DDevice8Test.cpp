/*
 * Exercises a Direct3D 8 device end to end: tests set state, draw small quads or buffers, then
 * read the back buffer back as ARGB words and compare single pixels. The fixture gives each test
 * its own 64x48 device, a baseline state, a pixel-sized camera and an opaque black target, so a
 * test states only what it changes. World origin falls on pixel (32, 24) with y up, which is how
 * quad coordinates turn into probe positions. The tests after the fixture's own create their
 * window or Direct3D object themselves and check picture placement and adapter reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d8/D3DDeviceImpl.h"
#include "support/D3DTestDevice.h"

namespace {

constexpr int W = 64, H = 48;

class D3DDevice8Test : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body but still run TearDown, which therefore
    // uses only static calls and never touches the device.
    ASSERT_NE(nullptr, t.device) << "no GL device (offscreen video driver)";
    t.setBaseline();
    // One world unit is one pixel: a quad from (-8, 8) to (8, -8) covers columns 24 to 39 and rows
    // 16 to 31. Tests probe (32, 24) for its inside and (2, 2) for the untouched background.
    t.setPixelCamera(0.5f, -0.5f);
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    // Both hooks are static and would outlive this test's device, so they are cleared here even
    // when an assertion ended the test early.
    IDirect3DDevice8::forceDeviceLost(false);
    IDirect3DDevice8::discardPixels(false);
  }

  // Rows are stored one after another without padding, so this index holds only for a grab of the
  // full W by H size, not after a reset to another size.
  uint32_t at(const std::vector<uint32_t>& p, int x, int y) { return p[y * W + x]; }

  // Builds a one-level managed texture from w * h ARGB texels, given row by row from the top. The
  // caller owns the returned reference and must release it.
  IDirect3DTexture8* makeTexture(int w, int h, const std::vector<uint32_t>& texels) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3D_OK, D3DXCreateTexture(t.device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    IDirect3DSurface8* level = nullptr;
    EXPECT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &level));
    RECT source = {0, 0, w, h};
    // The source pitch is w * 4 bytes. No filter and a colour key of 0 (keying off) keep the
    // texels exactly as given, which the exact comparisons in the tests rely on.
    EXPECT_EQ(D3D_OK, D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, texels.data(), D3DFMT_A8R8G8B8, w * 4,
                                                nullptr, &source, D3DX_FILTER_NONE, 0));
    // GetSurfaceLevel handed out its own reference, separate from the one on the texture.
    level->Release();
    return texture;
  }

  D3DTestDevice t{W, H};
};

TEST_F(D3DDevice8Test, ClearFillsTheBackBufferAndReadsBackOpaque) {
  // The clear colour has alpha 0, yet the corners must read back with alpha FF: the grab reports
  // an opaque target whatever alpha was written.
  t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0);
  std::vector<uint32_t> p = t.grab();
  for (uint32_t pixel : {at(p, 0, 0), at(p, W - 1, 0), at(p, 0, H - 1), at(p, W - 1, H - 1)})
    EXPECT_EQ(0xFF336699u, pixel);
}

// The test hook that spares tests the pixel work: draws and clears change nothing while it is
// set, and draw again once it is cleared.
TEST_F(D3DDevice8Test, DiscardedPixelsLeaveTheBackBufferUntilTheHookIsCleared) {
  // This quad is drawn before the hook is set, so its colour at the centre and the black of SetUp
  // at (2, 2) must both survive the clear and the full-size red quad that follow.
  t.drawQuad(-8, 8, 8, -8, 0xFF20C040);
  IDirect3DDevice8::discardPixels(true);
  t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
  t.drawQuad(-32, 24, 32, -24, 0xFFFF0000);
  std::vector<uint32_t> p = t.grab();
  EXPECT_TRUE(colorNear(at(p, 32, 24), 0xFF20C040));
  EXPECT_EQ(0xFF000000u, at(p, 2, 2));
  IDirect3DDevice8::discardPixels(false);
  // The same red quad as before now covers the whole target, so (2, 2) turns from black to red.
  t.drawQuad(-32, 24, 32, -24, 0xFFFF0000);
  EXPECT_EQ(0xFFFF0000u, at(t.grab(), 2, 2));
}

TEST_F(D3DDevice8Test, BackBufferRowsRunTopDown) {
  t.setPixelCamera(0.5f, -0.5f);
  // With y up, the band from 24 down to 23 is the highest pixel row, and it must come back as row
  // 0 of the grab. A flipped read-back would put it in row H - 1, which is checked to be black.
  t.drawQuad(-32, 24, 32, 23, 0xFFFF0000);  // the top row only
  std::vector<uint32_t> p = t.grab();
  EXPECT_EQ(0xFFFF0000u, at(p, 10, 0));
  EXPECT_EQ(0xFF000000u, at(p, 10, 1));
  EXPECT_EQ(0xFF000000u, at(p, 10, H - 1));
}

// Untextured draws show the vertex colour, whatever the stage-0 operation reads.
TEST_F(D3DDevice8Test, UntexturedDrawShowsDiffuseColour) {
  struct Case {
    DWORD colorOp, colorArg2;
  } cases[] = {{D3DTOP_MODULATE, D3DTA_DIFFUSE}, {D3DTOP_SELECTARG1, D3DTA_DIFFUSE},
               {D3DTOP_MODULATE, D3DTA_TFACTOR}, {D3DTOP_SELECTARG1, D3DTA_TFACTOR}};
  // Blue differs clearly from the quad's green, so an operation that wrongly took the texture
  // factor would show at the centre.
  t.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  for (const Case& c : cases) {
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    t.device->SetTexture(0, nullptr);
    t.device->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    t.device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2);
    t.drawQuad(-8, 8, 8, -8, 0xFF20C040);
    std::vector<uint32_t> p = t.grab();
    EXPECT_TRUE(colorNear(at(p, 32, 24), 0xFF20C040)) << "op " << c.colorOp << " arg2 " << c.colorArg2;
    EXPECT_EQ(0xFF000000u, at(p, 2, 2));
  }
}

// The counterpart to the untextured cases above: when the operation selects argument 2 outright,
// the missing texture plays no part and the factor replaces the vertex colour.
TEST_F(D3DDevice8Test, SelectArg2ReadsTextureFactorWithoutTexture) {
  t.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  t.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  t.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
  t.drawQuad(-8, 8, 8, -8, 0xFF20C040);
  EXPECT_TRUE(colorNear(at(t.grab(), 32, 24), 0xFF0000FF));
}

TEST_F(D3DDevice8Test, TexturedQuadModulatesWithDiffuseAndTextureFactor) {
  IDirect3DTexture8* texture = makeTexture(2, 2, std::vector<uint32_t>(4, 0xFF80FF40));
  t.device->SetTexture(0, texture);
  t.drawQuad(-8, 8, 8, -8, 0xFFFFFFFF);
  EXPECT_TRUE(colorNear(at(t.grab(), 32, 24), 0xFF80FF40));

  // Modulation multiplies channel by channel: 0x80 * 0x80 / 255 is about 0x40, 0xFF * 0x80 / 255
  // is 0x80 and 0x40 * 0x80 / 255 is about 0x20, giving 408020.
  t.drawQuad(-8, 8, 8, -8, 0xFF808080);
  EXPECT_TRUE(colorNear(at(t.grab(), 32, 24), 0xFF408020));

  // The white vertex colour would leave the texel at 80FF40. Getting pure green shows that the
  // factor has taken the place of diffuse as second operand.
  t.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  t.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00);
  t.drawQuad(-8, 8, 8, -8, 0xFFFFFFFF);
  EXPECT_TRUE(colorNear(at(t.grab(), 32, 24), 0xFF00FF00));
  texture->Release();
}

TEST_F(D3DDevice8Test, AlphaBlendsOverTheTargetAndAlphaZeroIsDiscarded) {
  t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  // Alpha 0x80 is 128/255, so red becomes 0x80 and the blue beneath keeps 127/255 of itself, 0x7F.
  // This half covers columns 24 to 31 and is probed at 28; the other half covers 32 to 39 and is
  // probed at 36.
  t.drawQuad(-8, 8, 0, -8, 0x80FF0000);
  t.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  t.drawQuad(0, 8, 8, -8, 0x00FF0000);  // fails the alpha test even without blending
  std::vector<uint32_t> p = t.grab();
  EXPECT_TRUE(colorNear(at(p, 28, 24), 0xFF80007F));
  EXPECT_EQ(0xFF0000FFu, at(p, 36, 24));
}

// A texture drawn 1:1 at integer coordinates with the default alignment (0.5, -0.5) lands
// texel for texel on the pixels, with point and with bilinear filtering.
TEST_F(D3DDevice8Test, PixelCentresFollowDirect3D) {
  std::vector<uint32_t> texels(16);
  // Red rises and blue falls by 16 per texel, so no two are alike: texel 5 is FF5000AF. A picture
  // shifted by one pixel, flipped or blended between neighbours would fail the exact comparison.
  for (int i = 0; i < 16; i++) texels[i] = 0xFF000000u | (i * 16u) << 16 | (255u - i * 16u);
  IDirect3DTexture8* texture = makeTexture(4, 4, texels);
  t.device->SetTexture(0, texture);
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    t.device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    t.device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    t.drawQuad(0, 0, 4, -4, 0xFFFFFFFF);
    std::vector<uint32_t> p = t.grab();
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        EXPECT_EQ(texels[y * 4 + x], at(p, 32 + x, 24 + y)) << "filter " << filter << " at " << x << "," << y;
    // Columns 31 and 36 and rows 23 and 28 lie just outside the 4x4 picture on columns 32 to 35
    // and rows 24 to 27. They must stay black, so the quad may not spill over its edge.
    for (int x = 31; x <= 36; x += 5) EXPECT_EQ(0xFF000000u, at(p, x, 25)) << "filter " << filter;
    for (int y = 23; y <= 28; y += 5) EXPECT_EQ(0xFF000000u, at(p, 33, y)) << "filter " << filter;
  }
  texture->Release();
}

// Texels of alpha 0 fail the baseline's alpha test (GREATER 0) and leave the target as it was,
// with blending off too; other texels are written.
TEST_F(D3DDevice8Test, AlphaZeroTexelsAreDiscarded) {
  // Alpha 0 and alpha 1 sit on either side of the test's limit. With blending off the second texel
  // writes its full red, and the grab reports it as opaque.
  IDirect3DTexture8* texture = makeTexture(2, 1, {0x00FF0000, 0x01FF0000});
  t.device->SetTexture(0, texture);
  t.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  t.drawQuad(0, 0, 2, -1, 0xFFFFFFFF);
  std::vector<uint32_t> p = t.grab();
  EXPECT_EQ(0xFF0000FFu, at(p, 32, 24));
  EXPECT_EQ(0xFFFF0000u, at(p, 33, 24));
  texture->Release();
}

TEST_F(D3DDevice8Test, SubRectangleLockKeepsTheRest) {
  IDirect3DTexture8* texture = makeTexture(4, 4, std::vector<uint32_t>(16, 0xFF00FF00));
  t.device->SetTexture(0, texture);
  // Drawing first puts the green texels in use, so the second draw proves that a later lock
  // reaches a texture that has already been uploaded.
  t.drawQuad(0, 0, 4, -4, 0xFFFFFFFF);  // uploads before the lock
  // Right and bottom are exclusive, so this locks columns 1 and 2 of row 1. The bits pointer
  // starts at the rectangle's first texel, not the texture's, hence indices 0 and 1 below. The
  // other fourteen texels must stay green despite the discard flag.
  RECT rows = {1, 1, 3, 2};
  D3DLOCKED_RECT locked;
  ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, &rows, D3DLOCK_DISCARD));
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000;
  static_cast<uint32_t*>(locked.pBits)[1] = 0xFFFF0000;
  texture->UnlockRect(0);
  t.drawQuad(0, 0, 4, -4, 0xFFFFFFFF);
  std::vector<uint32_t> p = t.grab();
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      EXPECT_EQ(y == 1 && (x == 1 || x == 2) ? 0xFFFF0000u : 0xFF00FF00u, at(p, 32 + x, 24 + y)) << x << "," << y;
  // The right edge of 5 passes the width of 4, and such a lock is refused rather than clipped.
  RECT outside = {2, 2, 5, 3};
  EXPECT_EQ(D3DERR_INVALIDCALL, texture->LockRect(0, &locked, &outside, 0));
  texture->Release();
}

TEST_F(D3DDevice8Test, CopyRectsCopiesBetweenTextureLevels) {
  std::vector<uint32_t> texels(16);
  for (int i = 0; i < 16; i++) texels[i] = 0xFF000000u + i;
  IDirect3DTexture8* source = makeTexture(4, 4, texels);
  IDirect3DTexture8* dest = makeTexture(4, 4, std::vector<uint32_t>(16, 0));
  IDirect3DSurface8 *from = nullptr, *to = nullptr;
  source->GetSurfaceLevel(0, &from);
  dest->GetSurfaceLevel(0, &to);
  // A 2x2 block from (1, 1) goes to (0, 2). Source texel 1 * 4 + 1 = 5 lands at 2 * 4 + 0 = 8, and
  // source texel 10, at (2, 2), lands at (1, 3), which is 13.
  RECT r = {1, 1, 3, 3};
  POINT p = {0, 2};
  ASSERT_EQ(D3D_OK, t.device->CopyRects(from, &r, 1, to, &p));
  EXPECT_EQ(texels[5], dest->texels[8]);
  EXPECT_EQ(texels[10], dest->texels[13]);
  EXPECT_EQ(0u, dest->texels[0]);
  // From (3, 3) the 2x2 block would reach 5 in a texture 4 wide, so the copy is refused.
  POINT outside = {3, 3};
  EXPECT_EQ(D3DERR_INVALIDCALL, t.device->CopyRects(from, &r, 1, to, &outside));
  from->Release();
  to->Release();
  source->Release();
  dest->Release();
}

// Every primitive type through a vertex buffer: a strip and a fan fill a square, lines and
// points leave their pixels.
TEST_F(D3DDevice8Test, DrawsTheSixPrimitiveTypes) {
  const uint32_t c = 0xFFFFFFFF;
  // A strip takes its corners in zigzag order, while the fan below needs them around the
  // perimeter. The first three vertices of the strip order also serve as the single list triangle,
  // the upper left half of the square.
  TestVertex square[4] = {{-8, 8, 0, c, 0, 0}, {8, 8, 0, c, 0, 0}, {-8, -8, 0, c, 0, 0}, {8, -8, 0, c, 0, 0}};
  TestVertex fan[4] = {{-8, 8, 0, c, 0, 0}, {8, 8, 0, c, 0, 0}, {8, -8, 0, c, 0, 0}, {-8, -8, 0, c, 0, 0}};
  TestVertex lines[4] = {{-20, 15, 0, c, 0, 0}, {20, 15, 0, c, 0, 0}, {-20, -15, 0, c, 0, 0}, {20, -15, 0, c, 0, 0}};
  // The count is in primitives, not vertices: two strip triangles, two separate lines, three
  // joined lines and four points each use all four vertices. The position is a pixel the shape
  // must cover; the strip's (36, 28) lies in its second triangle, and the lines' y of 15 gives row
  // 24 - 15 = 9.
  struct Case {
    D3DPRIMITIVETYPE type;
    TestVertex* vertices;
    UINT count;
    int x, y;
  } cases[] = {{D3DPT_TRIANGLESTRIP, square, 2, 36, 28}, {D3DPT_TRIANGLEFAN, fan, 2, 28, 20},
               {D3DPT_TRIANGLELIST, square, 1, 26, 18}, {D3DPT_LINELIST, lines, 2, 32, 9},
               {D3DPT_LINESTRIP, lines, 3, 32, 9},      {D3DPT_POINTLIST, lines, 4, 12, 9}};
  IDirect3DVertexBuffer8* buffer = nullptr;
  // A vertex is 24 bytes, matching the format flags: three position floats (12), a packed colour
  // (4) and two texture coordinates (8). The same figure is the stride given to SetStreamSource.
  ASSERT_EQ(D3D_OK, t.device->CreateVertexBuffer(4 * 24, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                                 D3DPOOL_MANAGED, &buffer));
  for (const Case& k : cases) {
    BYTE* data = nullptr;
    // Offset and size 0 lock the whole buffer, which is refilled for each primitive type.
    ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_DISCARD));
    memcpy(data, k.vertices, 4 * 24);
    buffer->Unlock();
    t.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    t.device->SetStreamSource(0, buffer, 24);
    EXPECT_EQ(D3D_OK, t.device->DrawPrimitive(k.type, 0, k.count));
    std::vector<uint32_t> p = t.grab();
    bool bLit = false;  // a point or line on a pixel edge may land on either side
    for (int dy = 0; dy <= 1; dy++)
      for (int dx = 0; dx <= 1; dx++) bLit |= at(p, k.x - dx, k.y - dy) == 0xFFFFFFFFu;
    EXPECT_TRUE(bLit) << "type " << k.type;
    EXPECT_EQ(0xFF000000u, at(p, 2, 45)) << "type " << k.type;
  }
  // Two list triangles need six vertices and the buffer holds four, so the draw must fail instead
  // of reading beyond it.
  EXPECT_EQ(D3DERR_INVALIDCALL, t.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2));  // past the end
  buffer->Release();
}

TEST_F(D3DDevice8Test, BatchesDrawsThatShareStateIntoOneCall) {
  IDirect3DTexture8* texture = makeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  t.device->SetTexture(0, texture);
  // Draws are gathered before they reach GL, so the scene is ended before each reading of the
  // counter; otherwise pending work would be missing from it or counted later.
  t.device->EndScene();
  unsigned before = t.device->impl->drawCalls;
  D3DXMATRIX world;
  // Each quad has its own world matrix and texture factor, yet all fifty must merge into one call.
  // The factor is not an operand in the baseline's stage setup, so changing it need not split the
  // batch.
  for (int i = 0; i < 50; i++) {
    D3DXMatrixTranslation(&world, -30.0f + i, 0, 0);
    t.device->SetTransform(D3DTS_WORLD, &world);
    t.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | i);
    t.drawQuad(0, 1, 1, 0, 0xFFFFFFFF);
  }
  t.device->EndScene();
  EXPECT_EQ(before + 1, t.device->impl->drawCalls);
  // Going from textured to untextured and back needs a call for each of the two draws, which with
  // the one above makes three.
  t.device->SetTexture(0, nullptr);
  t.drawQuad(0, 1, 1, 0, 0xFFFFFFFF);
  t.device->SetTexture(0, texture);
  t.drawQuad(0, 1, 1, 0, 0xFFFFFFFF);
  t.device->EndScene();
  EXPECT_EQ(before + 3, t.device->impl->drawCalls);
  texture->Release();
}

TEST_F(D3DDevice8Test, ForcedLossNeedsAReset) {
  EXPECT_EQ(D3D_OK, t.device->TestCooperativeLevel());
  // The loss has two stages: while it is forced even Reset fails, and once lifted the device
  // reports that it needs a reset. Only a successful Reset makes it ready and lets it present
  // again.
  IDirect3DDevice8::forceDeviceLost(true);
  EXPECT_EQ(D3DERR_DEVICELOST, t.device->TestCooperativeLevel());
  EXPECT_EQ(D3DERR_DEVICELOST, t.device->Present(nullptr, nullptr, nullptr, nullptr));
  D3DPRESENT_PARAMETERS pp = D3DTestDevice::parameters(W, H);
  EXPECT_EQ(D3DERR_DEVICELOST, t.device->Reset(&pp));
  IDirect3DDevice8::forceDeviceLost(false);
  EXPECT_EQ(D3DERR_DEVICENOTRESET, t.device->TestCooperativeLevel());
  EXPECT_EQ(D3D_OK, t.device->Reset(&pp));
  EXPECT_EQ(D3D_OK, t.device->TestCooperativeLevel());
  EXPECT_EQ(D3D_OK, t.device->Present(nullptr, nullptr, nullptr, nullptr));
  DWORD value = 0;
  t.device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(0u, value) << "a reset restores the default states";
}

TEST_F(D3DDevice8Test, ResetChangesTheBackBufferSize) {
  D3DPRESENT_PARAMETERS pp = D3DTestDevice::parameters(32, 16);
  ASSERT_EQ(D3D_OK, t.device->Reset(&pp));
  IDirect3DSurface8* back = nullptr;
  // The size is read from the back buffer surface itself, whose extra reference is released below.
  t.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(32u, desc.Width);
  EXPECT_EQ(16u, desc.Height);
  back->Release();
}

// The picture scaled as large as its aspect allows, centred: bars left and right on a wider area,
// above and below on a taller one, none where the aspects agree.
TEST(D3D8DisplayTest, LetterboxKeepsThePictureAspectCentred) {
  // In 1280x720 the height limits an 800x600 picture: 720 * 800 / 600 = 960 wide, leaving (1280 -
  // 960) / 2 = 160 on each side. In 800x1280 the width limits it: 600 high, with 340 above and
  // below. A picture without a size fills the area, and an empty area gives an empty rectangle.
  const struct {
    int areaWidth, areaHeight, pictureWidth, pictureHeight;
    RECT expected;
  } cases[] = {
      {1280, 720, 800, 600, {160, 0, 1120, 720}},   {1024, 768, 800, 600, {0, 0, 1024, 768}},
      {800, 600, 800, 600, {0, 0, 800, 600}},       {1366, 768, 1024, 768, {171, 0, 1195, 768}},
      {800, 1280, 800, 600, {0, 340, 800, 940}},    {1920, 1200, 640, 480, {160, 0, 1760, 1200}},
      {1280, 1024, 800, 600, {0, 32, 1280, 992}},   {640, 480, 0, 0, {0, 0, 640, 480}},
      {0, 0, 800, 600, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const RECT r = D3D8Display::letterbox(c.areaWidth, c.areaHeight, c.pictureWidth, c.pictureHeight);
    SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) + " in " +
                 std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight));
    EXPECT_EQ(c.expected.left, r.left);
    EXPECT_EQ(c.expected.top, r.top);
    EXPECT_EQ(c.expected.right, r.right);
    EXPECT_EQ(c.expected.bottom, r.bottom);
  }
}

// A device tells where its picture stands in its window, follows a reset to another size, and
// once gone leaves the whole window to the pointer again; the back buffer reads back at the
// picture's own size.
TEST(D3D8DisplayTest, PictureInWindowFollowsTheDevice) {
  HWND window = D3D8Display::createTestWindow(200, 100);
  ASSERT_NE(nullptr, window) << "no test window (offscreen video driver)";
  // Asks for the rectangle anew on each call, so the same check serves before, during and after
  // the device's life.
  auto expectPicture = [&](RECT expected, const char* when) {
    const RECT r = D3D8Display::pictureInWindow(window);
    EXPECT_EQ(expected.left, r.left) << when;
    EXPECT_EQ(expected.top, r.top) << when;
    EXPECT_EQ(expected.right, r.right) << when;
    EXPECT_EQ(expected.bottom, r.bottom) << when;
  };
  expectPicture({0, 0, 200, 100}, "no device");
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, d3d);
  D3DPRESENT_PARAMETERS pp = D3DTestDevice::parameters(80, 60);
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(D3D_OK, d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, 0, &pp, &device));
  // At full height the picture is 100 * 80 / 60 = 133 wide after rounding down, and the left bar
  // is (200 - 133) / 2 = 33, so the right edge is 166.
  expectPicture({33, 0, 166, 100}, "4:3 in 2:1");
  EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3060C0, 1.0f, 0));
  EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
  // Sized for the 80x60 back buffer, not the scaled 133x100 picture. The first and last pixels
  // have the clear colour, so no bar is part of the read-back.
  std::vector<uint32_t> pixels(80 * 60);
  device->readBackBuffer(pixels.data());
  EXPECT_EQ(0xFF3060C0u, pixels[0]);
  EXPECT_EQ(0xFF3060C0u, pixels.back());
  pp = D3DTestDevice::parameters(40, 80);
  ASSERT_EQ(D3D_OK, device->Reset(&pp));
  // Here 100 * 40 / 80 = 50 wide, centred between 75 and 125.
  expectPicture({75, 0, 125, 100}, "1:2 in 2:1");
  device->Release();
  expectPicture({0, 0, 200, 100}, "device released");
  d3d->Release();
  D3D8Display::destroyTestWindow(window);
}

TEST(Direct3D8Test, ReportsModesIncludingTheCommonSizes) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(nullptr, d3d);
  // A version number other than the expected one yields no object, so there is nothing to release.
  EXPECT_EQ(nullptr, Direct3DCreate8(D3D_SDK_VERSION + 1));
  // The flags gather over the whole list, so the position of a mode does not matter. Only 800x600
  // is also tied to the X8R8G8B8 format.
  bool b800 = false, b1024 = false;
  for (UINT i = 0; i < d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT); i++) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(D3D_OK, d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode));
    b800 |= mode.Width == 800 && mode.Height == 600 && mode.Format == D3DFMT_X8R8G8B8;
    b1024 |= mode.Width == 1024 && mode.Height == 768;
  }
  EXPECT_TRUE(b800);
  EXPECT_TRUE(b1024);
  D3DCAPS8 caps;
  ASSERT_EQ(D3D_OK, d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
  EXPECT_GE(caps.MaxTextureWidth, 1024u);
  d3d->Release();
}

}  // namespace
