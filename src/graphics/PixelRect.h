#pragma once
// Integer rectangles and points in image pixels. A PixelRect is stored left, top, bottom, right;
// right and bottom are exclusive.
#include <cstdint>

struct PixelRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
};

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
};
