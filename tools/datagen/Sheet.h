#pragma once
// A texture image with its frame rectangles, and its encodings for the archive.
#include <cstdint>
#include <string>
#include <vector>

#include "Manifest.h"
#include "graphics/UColor.h"

struct SheetFrame {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Sheet {
  int width = 0, height = 0;
  std::vector<SheetFrame> frames;
  std::vector<UColor> pixels;  // top row first
};

// Shelf packing, left to right and top to bottom, within `maxWidth` (wider frames get their own
// row); a one-pixel gap between frames. Sets the sheet size and frame rectangles.
void packFrames(Sheet& sheet, const std::vector<FrameSize>& sizes, int maxWidth);
// Draws every frame of a texture row with its painter (unknown painter: std::runtime_error).
Sheet paintTexture(const ManifestRow& row);
// Cairo ARGB32 (premultiplied, native order) to straight-alpha UColor rows.
void copyFromCairo(Sheet& sheet, const unsigned char* data, int stride);
// The frame file: "[Skin %d]" sections with left, top, width, height.
std::string frameIni(const std::vector<SheetFrame>& frames);
// TGA through the game's image writer, or JPEG (quality 85) through its codec.
std::vector<uint8_t> encodeSheet(const Sheet& sheet, bool jpeg);
bool isJpegName(const std::string& file);
