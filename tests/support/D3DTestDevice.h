#pragma once
// A real GL-backed device on a hidden test window, with a camera that makes one world unit one
// back-buffer pixel (centre at the origin, y up), and back-buffer read-back helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx/d3dx8.h"

struct TestVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};

class D3DTestDevice {
public:
  D3DTestDevice(int width, int height) : width(width), height(height) {
    window = D3D8Display::createTestWindow(width, height);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!window || !d3d) return;
    D3DPRESENT_PARAMETERS pp = parameters(width, height);
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  }
  ~D3DTestDevice() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    D3D8Display::destroyTestWindow(window);
  }

  static D3DPRESENT_PARAMETERS parameters(int width, int height) {
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    return pp;
  }

  // The game's projection, and a camera at (ax, ay, -width/2) looking along +z.
  void setPixelCamera(float ax, float ay) {
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveLH(&projection, 2.0f, 2.0f * height / width, 1.0f, 1048576.0f);
    D3DXVECTOR3 eye(ax, ay, -width * 0.5f), at(ax, ay, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
  }

  // The render-state baseline the graphics object applies (diffuse colouring, blending on).
  void setBaseline() {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  }

  // Two triangles covering [left, right] x [bottom, top] in world units, texture 0..1.
  void drawQuad(float left, float top, float right, float bottom, uint32_t color) {
    TestVertex v[6] = {{left, top, 0, color, 0, 0},     {right, top, 0, color, 1, 0},
                       {right, bottom, 0, color, 1, 1}, {left, top, 0, color, 0, 0},
                       {right, bottom, 0, color, 1, 1}, {left, bottom, 0, color, 0, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TestVertex));
  }

  // The back buffer as A8R8G8B8 words, row 0 at the top, through the calls the game uses.
  std::vector<uint32_t> grab() {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
    IDirect3DSurface8 *back = nullptr, *image = nullptr;
    EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back));
    EXPECT_EQ(D3D_OK, device->CreateImageSurface(width, height, D3DFMT_A8R8G8B8, &image));
    EXPECT_EQ(D3D_OK, D3DXLoadSurfaceFromSurface(image, nullptr, nullptr, back, nullptr, nullptr, D3DX_FILTER_NONE, 0));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3D_OK, image->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        pixels[y * width + x] = static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x];
    image->UnlockRect();
    image->Release();
    back->Release();
    return pixels;
  }

  int width, height;
  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// Channel-wise comparison with a tolerance of `slack` per channel.
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int slack = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (a - e > slack || e - a > slack)
      return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}
