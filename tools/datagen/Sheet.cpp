/*
 * Lays out a texture's frames on one sheet, has a painter draw each through Cairo, and turns the
 * result into straight-alpha pixels, TGA or JPEG bytes and a text list of frame rectangles.
 * paintTexture drives the drawing: packFrames has to run first, because it sets the sheet size
 * that both the Cairo surface and copyFromCairo depend on. The encoders and frameIni only read
 * what is already finished.
 */
#include "Sheet.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Paint.h"
#include "graphics/JpegCodec.h"
#include "graphics/MemoryImageFile.h"

void packFrames(Sheet& sheet, const std::vector<FrameSize>& sizes, int maxWidth) {
  const int gap = sizes.size() > 1 ? 1 : 0;
  int x = 0, y = 0, rowHeight = 0, width = 0;
  sheet.frames.clear();
  for (const FrameSize& size : sizes) {
    // The x > 0 test stops a frame wider than maxWidth from leaving an empty row above itself.
    // With three 100-wide frames and maxWidth 256, the third would end at 202 + 100 = 302, so it
    // starts a new row and the sheet is 201 wide.
    if (x > 0 && x + size.width > maxWidth) {
      y += rowHeight + gap;
      x = 0;
      rowHeight = 0;
    }
    sheet.frames.push_back(SheetFrame{x, y, size.width, size.height});
    x += size.width + gap;
    rowHeight = std::max(rowHeight, size.height);
    width = std::max(width, x - gap);
  }
  sheet.width = width;
  sheet.height = y + rowHeight;
}

void copyFromCairo(Sheet& sheet, const unsigned char* data, int stride) {
  sheet.pixels.assign(size_t(sheet.width) * size_t(sheet.height), UColor());
  for (int y = 0; y < sheet.height; y++) {
    // Rows are stepped by stride, which Cairo may make larger than four bytes per pixel.
    const unsigned char* row = data + size_t(y) * size_t(stride);
    for (int x = 0; x < sheet.width; x++) {
      uint32_t word;
      std::memcpy(&word, row + 4 * x, 4);
      uint32_t a = word >> 24;
      // Undoes the premultiplication with rounding: alpha 128 and stored 64 give (64 * 255 + 64) /
      // 128 = 128. Zero alpha yields 0 instead of dividing by zero, and the cap handles a stored
      // channel greater than its alpha.
      auto channel = [&](int shift) { return a ? std::min(255u, (((word >> shift) & 255u) * 255u + a / 2) / a) : 0u; };
      sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)] =
          UColor::fromARGB(a, channel(16), channel(8), channel(0));
    }
  }
}

Sheet paintTexture(const ManifestRow& row) {
  auto painter = painters().find(row.maker);
  if (painter == painters().end())
    throw std::runtime_error("no painter '" + row.maker + "' for " + row.name);
  Sheet sheet;
  std::vector<FrameSize> sizes = row.frameSizes();
  int widest = 0;
  for (const FrameSize& size : sizes) widest = std::max(widest, size.width);
  packFrames(sheet, sizes, std::max(256, widest));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet.width, sheet.height);
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < sheet.frames.size(); i++) {
    const SheetFrame& f = sheet.frames[i];
    // Each painter draws from its own origin and is clipped to its frame; the matching restore
    // drops both before the next frame.
    cairo_save(cr);
    cairo_translate(cr, f.left, f.top);
    cairo_rectangle(cr, 0, 0, f.width, f.height);
    cairo_clip(cr);
    cairo_new_path(cr);
    painter->second(cr, PaintCell{row, int(i), int(sizes.size()), double(f.width), double(f.height)});
    cairo_restore(cr);
  }
  // Cairo requires a flush before its pixels are read directly, and the copy must finish before
  // the surface that owns them is destroyed.
  cairo_surface_flush(surface);
  copyFromCairo(sheet, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return sheet;
}

std::string frameIni(const std::vector<SheetFrame>& frames) {
  std::string text;
  for (size_t i = 0; i < frames.size(); i++) {
    const SheetFrame& f = frames[i];
    text += "[Skin " + std::to_string(i) + "]\r\n";
    text += "left=" + std::to_string(f.left) + "\r\n";
    text += "top=" + std::to_string(f.top) + "\r\n";
    text += "width=" + std::to_string(f.width) + "\r\n";
    text += "height=" + std::to_string(f.height) + "\r\n\r\n";
  }
  return text;
}

// Case-sensitive, and a bare ".jpg" with no stem does not count.
bool isJpegName(const std::string& file) { return file.size() > 4 && file.compare(file.size() - 4, 4, ".jpg") == 0; }

std::vector<uint8_t> encodeSheet(const Sheet& sheet, bool jpeg) {
  if (jpeg) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!JpegCodec::encode(sheet.pixels.data(), sheet.width, sheet.height, 85, bytes, error))
      throw std::runtime_error("JPEG encoding failed: " + error);
    return bytes;
  }
  MemoryImageFile image(sheet.width, sheet.height);
  std::copy(sheet.pixels.begin(), sheet.pixels.end(), image.pImageData);
  return image.encodeTGA();
}
