#pragma once
// JPEG coding through libjpeg: decoding from memory and encoding into memory. libjpeg errors
// come back as a failed result with the library's message, never as an exit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/UColor.h"

struct JpegImage {
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<UColor[]> pixels;  // top row first, alpha 0xFF
  std::string error;                 // why decoding failed
  const char* errorFunction = "";    // where it failed
};

class JpegCodec {
public:
  // Images with more pixels than this are refused before allocation.
  static constexpr uint64_t MAX_PIXELS = uint64_t(1) << 26;

  static bool decode(const uint8_t* data, uint32_t size, JpegImage& out);
  // RGB rows from top, alpha dropped; false with a message when libjpeg fails.
  static bool encode(const UColor* pixels, int32_t width, int32_t height, int quality,
                     std::vector<uint8_t>& out, std::string& error);
};
