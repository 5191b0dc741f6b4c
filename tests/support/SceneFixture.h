#pragma once
// A bare engine with a real graphics service on a hidden 800 x 600 window (windowed, logical view
// 800 x 600, one world unit one pixel at z = 0) for scene and texture tests, plus image helpers.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Context.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "platform/d3d8/D3D8Display.h"
#include "support/D3DTestDevice.h"
#include "support/TestEngine.h"

class SceneFixture : public ::testing::Test {
protected:
  SceneFixture() {
    window = D3D8Display::createTestWindow(800, 600);
    t.engine->hWindowHandle = window;
    t.engine->config->setInt("QovGraphics", "screenWidth", 800);
    t.engine->config->setInt("QovGraphics", "screenHeight", 600);
    t.engine->config->setBool("QovGraphics", "bFullScreen", false);
    graphics = std::make_unique<QovGraphics>();
    t.engine->pQovGraphics = graphics.get();
    t.engine->maxFrameDuration = 0.5;
  }
  ~SceneFixture() override {
    t.engine->currentContext = nullptr;
    graphics.reset();
    t.engine->pQovGraphics = nullptr;
    D3D8Display::destroyTestWindow(window);
  }

  // Advances the engine clock so that the next context tick sees a frame delta of `delta`.
  void setFrameDelta(double delta) {
    t.engine->timer.prev = t.engine->timer.last;
    t.engine->timer.last += delta;
  }

  // Writes a TGA image file of w x h pixels with colours from f(x, y) in the temp folder.
  template <class F>
  std::string writeImage(const std::string& name, int w, int h, F f) {
    MemoryImageFile image(w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) image.pixel(x, y) = UColor(f(x, y));
    image.bHasAlpha = true;
    std::string path = t.folder() + "/" + name;
    EXPECT_TRUE(image.saveTGA(path));
    return path;
  }

  static void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // Texel (x, y) of level 0 as A8R8G8B8.
  static uint32_t texel(IDirect3DTexture8* texture, int x, int y) { return texture->texels[y * texture->width + x]; }

  // The back buffer, row 0 at the top.
  std::vector<uint32_t> grab() {
    bool ok = false;
    std::unique_ptr<MemoryImageFile> image(graphics->grabBackBuffer(&ok));
    EXPECT_TRUE(ok);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image->height; y++)
      for (int x = 0; x < image->width; x++) pixels.push_back(image->pixel(x, y));
    return pixels;
  }

  TestEngine t;
  HWND window = nullptr;
  std::unique_ptr<QovGraphics> graphics;
};
