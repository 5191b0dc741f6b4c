#pragma once
// The real start-up on the generated archive in one language, with a hand-moved clock, and the
// means to draw the screens and read back what they put on the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "language/Language.h"
#include "support/ArchiveStartup.h"
#include "support/EditionConfig.h"
#include "support/SteppedGameLoop.h"

// WCAG relative luminance and contrast ratio of two opaque colours.
inline double relativeLuminance(uint32_t argb) {
  auto channel = [](uint32_t byte) {
    const double c = byte / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((argb >> 16) & 0xFF) + 0.7152 * channel((argb >> 8) & 0xFF) + 0.0722 * channel(argb & 0xFF);
}
inline double contrastRatio(uint32_t a, uint32_t b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A screen-space rectangle in pixels of the back buffer, top-left origin.
struct PixelBox {
  int left, top, width, height;
};

// The colour that fills most of a box (channels quantised to 16 levels, the mean of the winners).
inline uint32_t dominantColour(MemoryImageFile& image, const PixelBox& box) {
  std::vector<int> counts(4096, 0);
  std::vector<uint64_t> sums(4096 * 3, 0);
  for (int y = box.top; y < box.top + box.height; ++y)
    for (int x = box.left; x < box.left + box.width; ++x) {
      const uint32_t c = image.pixel(x, y).argb;
      const int key = int(((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF));
      ++counts[key];
      sums[key * 3] += (c >> 16) & 0xFF;
      sums[key * 3 + 1] += (c >> 8) & 0xFF;
      sums[key * 3 + 2] += c & 0xFF;
    }
  const int best = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const uint64_t n = std::max(1, counts[best]);
  return 0xFF000000u | uint32_t(sums[best * 3] / n) << 16 | uint32_t(sums[best * 3 + 1] / n) << 8 |
         uint32_t(sums[best * 3 + 2] / n);
}

// The best contrast any pixel of the box reaches against the box's dominant colour: for a box
// around a text, the contrast of the text's strokes with what lies behind them.
inline double textContrast(MemoryImageFile& image, const PixelBox& box) {
  const uint32_t ground = dominantColour(image, box);
  double best = 1.0;
  for (int y = box.top; y < box.top + box.height; ++y)
    for (int x = box.left; x < box.left + box.width; ++x)
      best = std::max(best, contrastRatio(image.pixel(x, y).argb | 0xFF000000u, ground));
  return best;
}

// The box of the pixels that differ between two pictures of one size; width 0 when none do.
struct DrawnBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
};
inline DrawnBox differingPixels(MemoryImageFile& with, MemoryImageFile& without) {
  DrawnBox box{with.width, with.height, -1, -1};
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      if ((with.pixel(x, y).argb & 0xFFFFFF) != (without.pixel(x, y).argb & 0xFFFFFF)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  if (box.right < 0) box = DrawnBox{};
  return box;
}

class ScreensFixture : public ArchiveStartupRun {
public:
  // `language`: the single language the game runs in (its text row and its code page's fonts).
  explicit ScreensFixture(int language)
      : ArchiveStartupRun({"QZ5.dat", "QZ5.dat.1250", "QZ5.dat.Japanese", "QZ5.dat.Korean"},
                          singleLanguageEditionConfig(language)) {
    bLoaded = runLoader();
    loop = std::make_unique<SteppedGameLoop>(root);
  }
  ~ScreensFixture() {
    app.reset();
    loop.reset();
  }

  // One frame of dt with the keys of `held` down (each also the frame before) and `hit` going down.
  void frame(double dt, const std::vector<int>& held = {}, int hit = 0) { loop->frame(dt, held, hit); }
  // Draws the whole screen stack over `clearColour` and returns what reached the back buffer.
  std::unique_ptr<MemoryImageFile> draw(uint32_t clearColour = 0xFF000000) { return loop->drawAndGrab(clearColour); }
  // GUI space (origin at the centre, y up) to back-buffer pixels (origin top-left, y down).
  PixelBox toPixels(float centreX, float centreY, float width, float height) const {
    const int w = qov->pQovGraphics->screenWidth, h = qov->pQovGraphics->screenHeight;
    return {int(w / 2 + centreX - width / 2), int(h / 2 - centreY - height / 2), int(width), int(height)};
  }

  bool bLoaded = false;
  std::unique_ptr<SteppedGameLoop> loop;
};
