#pragma once
// A glyph texture made in the test: cells side by side in rows at most 256 pixels wide, each an
// opaque white block of its size (transparent elsewhere), one frame per cell in order.
#include <vector>

#include "graphics/MemoryImageFile.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"

struct GlyphCellSize {
  int width, height;
};

inline Texture* makeGlyphTexture(const std::vector<GlyphCellSize>& cells) {
  std::vector<PixelRect> rects;
  int x = 0, y = 0, rowHeight = 0, width = 1, height = 1;
  for (const GlyphCellSize& c : cells) {
    if (x + c.width > 256) {
      x = 0;
      y += rowHeight;
      rowHeight = 0;
    }
    rects.push_back(PixelRect{x, y, y + c.height, x + c.width});
    x += c.width;
    rowHeight = std::max(rowHeight, c.height);
    width = std::max(width, x);
    height = std::max(height, y + rowHeight);
  }
  Texture* texture = new Texture(width, height);
  MemoryImageFile image(width, height);
  for (int py = 0; py < height; py++)
    for (int px = 0; px < width; px++) image.pixel(px, py) = 0x00000000u;
  for (Skin* frame : texture->frames) delete frame;
  texture->frames.clear();
  for (const PixelRect& r : rects) {
    for (int py = r.top; py < r.bottom; py++)
      for (int px = r.left; px < r.right; px++) image.pixel(px, py) = 0xFFFFFFFFu;
    Quad* quad = new Quad(texture);
    quad->setTextureRect(r.left, r.top, r.bottom, r.right);
    texture->frames.push_back(quad);
  }
  texture->copyImageData(&image, nullptr, nullptr);
  return texture;
}

// n cells of the same size.
inline Texture* makeGlyphTexture(int count, int width, int height) {
  return makeGlyphTexture(std::vector<GlyphCellSize>(count, GlyphCellSize{width, height}));
}
