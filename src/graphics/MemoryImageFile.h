#pragma once
// A decoded image in system memory (TGA, BMP or JPEG from the archive or the disk) as rows of
// UColor words, top row first, pitch width x 4; plus halving, 16-bit dithering and writers.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MemoryFile.h"
#include "graphics/UColor.h"

class MemoryImageFile : public MemoryFile {
public:
  // Decoder picked by the first of ".tga", ".bmp", ".jpg" that the lower-cased name contains.
  // An unknown or malformed image is fatal with a message naming the problem.
  explicit MemoryImageFile(const std::string& fileName);
  // Blank image filled with opaque black; bHasAlpha set.
  MemoryImageFile(int32_t width, int32_t height);
  ~MemoryImageFile() override;

  void halveSize();
  void ditherTo12Bits();
  void ditherTo15Bits();

  // Writers; false (nothing reported) when the file could not be written.
  bool saveBMP(const std::string& fileName) const;
  bool saveTGA(const std::string& fileName) const;
  bool saveJPG(const std::string& fileName, int quality) const;
  std::vector<uint8_t> encodeBMP() const;
  std::vector<uint8_t> encodeTGA() const;

  UColor& pixel(int32_t x, int32_t y) { return pImageData[size_t(y) * size_t(width) + size_t(x)]; }

  bool bHasAlpha = false;
  int32_t width = 0;
  int32_t height = 0;
  UColor* pImageData = nullptr;

private:
  void loadTGA();
  void loadBMP();
  void loadJPG();
  void allocate(int32_t w, int32_t h);
  void ditherTo(uint8_t mask, uint8_t remainderMask);
};
