#pragma once
// One image turned into a device texture plus its frames (the sprite rectangles, from an optional
// "<image>.ini"). Images larger than the texture are halved (flag 0x02) or cut into cells whose
// frames become MosaicTextures. Also a blank drawing surface (font glyph cache).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/QovBase.h"
#include "graphics/PixelRect.h"
#include "platform/d3d8/d3d8.h"

class Skin;
class MemoryImageFile;

class Texture : public QovBase {
  QOV_DECLARE_CLASS(Texture)
public:
  enum {
    FLAG_FORCE_ALPHA = 0x01,
    FLAG_HALVE_TO_FIT = 0x02,
    FLAG_LARGE_SIMULATED = 0x04,
    FLAG_NO_DITHER = 0x10
  };

  Texture(const std::string& fileName, uint32_t flags);
  // An empty texture with one frame over the whole requested size.
  Texture(int32_t width, int32_t height, uint32_t flags = 0);
  ~Texture() override;

  void createEmptyTexture(int32_t width, int32_t height, uint32_t flags);
  void loadSkins(const std::string& iniFileName);
  // Source null: the whole image; destination null: (0, 0).
  void copyImageData(const MemoryImageFile* image, const PixelRect* source, const PixelPoint* dest);
  // Rectangle null: the whole texture. bFill: the format's colour mask, else zero.
  void clear(const PixelRect* rect, bool bFill);
  // Binds to stage 0; counted once per engine frame.
  void activate();

  int32_t pixelWidth = 0, pixelHeight = 0;
  int32_t requestedWidth = 0, requestedHeight = 0;
  std::vector<Skin*> frames;
  bool bHasAlpha = true;
  QovBase* subTextures = nullptr;
  int32_t lastCountedFrame = -1;
  int32_t realWidth = 0, realHeight = 0;
  int32_t scaleFactor = 1;
  IDirect3DTexture8* dxTexture = nullptr;
  D3DSURFACE_DESC levelDesc = {};

private:
  void addWholeFrame();
  bool fits(const MemoryImageFile& image) const;
  void buildMosaic(MemoryImageFile& image, const std::string& name, uint32_t flags);
  void buildCells(const MemoryImageFile& image, int32_t cellW, int32_t cellH, int32_t bx, int32_t by,
                  uint32_t flags);
  void copyCell(const MemoryImageFile& image, Texture* cell, PixelRect source);
  void replaceFramesByMosaics(const MemoryImageFile& image, int32_t cellW, int32_t cellH, int32_t bx,
                              int32_t by, const std::string& name);
  bool checkFrame(const PixelRect& rect, int32_t imageWidth, int32_t imageHeight, const std::string& name,
                  size_t index) const;
};
