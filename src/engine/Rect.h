#pragma once
// A screen-aligned rectangle in world units: left, top, right, bottom (top has the larger y).
#include <cstdint>

struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  // Untextured, identity world transform, through a temporary vertex buffer.
  void drawFilled(uint32_t color) const;
  void drawOutline(uint32_t color) const;
};
