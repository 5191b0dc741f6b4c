#pragma once
// A bare engine (TestEngine) with a real graphics object on a hidden test window: windowed,
// back buffer width x height, and helpers to read the back buffer back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/d3dx/d3dx8.h"
#include "support/TestEngine.h"

class GraphicsTestEngine {
public:
  explicit GraphicsTestEngine(int width = 800, int height = 600) {
    window = D3D8Display::createTestWindow(width, height);
    t.engine->hWindowHandle = window;
    modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    D3D8Display::setModesForTests(&modes, &desktop);
    t.engine->config->setInt("QovGraphics", "screenWidth", width);
    t.engine->config->setInt("QovGraphics", "screenHeight", height);
    t.engine->config->setBool("QovGraphics", "bFullScreen", false);
    graphics = std::make_unique<QovGraphics>();
    t.engine->pQovGraphics = graphics.get();
  }
  ~GraphicsTestEngine() {
    graphics.reset();
    t.engine->pQovGraphics = nullptr;
    IDirect3DDevice8::forceDeviceLost(false);
    D3D8Display::setModesForTests(nullptr, nullptr);
    D3D8Display::destroyTestWindow(window);
  }
  GraphicsTestEngine(const GraphicsTestEngine&) = delete;
  GraphicsTestEngine& operator=(const GraphicsTestEngine&) = delete;

  IDirect3DDevice8* device() const { return graphics->dxDevice; }
  int width() const { return graphics->screenWidth; }
  int height() const { return graphics->screenHeight; }

  // The back buffer as 0xAARRGGBB words, row 0 at the top.
  std::vector<uint32_t> grab() {
    std::vector<uint32_t> pixels(static_cast<size_t>(width()) * height());
    device()->EndScene();
    device()->readBackBuffer(pixels.data());
    return pixels;
  }

  TestEngine t;
  HWND window = nullptr;
  std::vector<D3DDISPLAYMODE> modes;
  std::unique_ptr<QovGraphics> graphics;
};

// The box of pixels whose red channel exceeds `threshold`; empty (right < left) when none.
struct LitBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
  bool empty() const { return count == 0; }
};

inline LitBox findLit(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1,
                      int threshold = 64) {
  LitBox box;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (int((pixels[size_t(y) * width + x] >> 16) & 0xFF) > threshold) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        box.count++;
      }
  return box;
}

// The game's projection and a camera at (0, 0, -width/2) shifted by the texel alignment, as the
// engine's camera places it: one unit at z = 0 is one pixel, the screen centre is the origin and
// y grows upwards.
inline void setPixelCamera(GraphicsTestEngine& g) {
  D3DXMATRIX projection, view;
  float w = float(g.width()), h = float(g.height());
  D3DXMatrixPerspectiveLH(&projection, 2.0f, 2.0f * h / w, 1.0f, 1048576.0f);
  const QovGraphics::Alignment& a = g.graphics->texelAlignment;
  D3DXVECTOR3 eye(a.x, a.y, -w * 0.5f), at(a.x, a.y, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  g.device()->SetTransform(D3DTS_PROJECTION, &projection);
  g.device()->SetTransform(D3DTS_VIEW, &view);
  g.graphics->setGlobalRenderState();
}
