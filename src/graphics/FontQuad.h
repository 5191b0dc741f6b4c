#pragma once
// A bitmap font: glyphs are the frames of source textures, one symbol record per code.
// Measures texts, lays them out with alignment bits and draws them glyph by glyph or, for
// longer texts, as one quad cut from a glyph cache (rows of 256 x 256 textures).
//
// Symbol codes: a byte is one symbol; 0x1F, b1, b2 is the escape 256 + ((b1 & 127) << 7 | (b2 & 127)).
// A text that ends inside an escape ends there; codes of 1024 and above have no record and
// behave like a symbol without glyph.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class Quad;
class Texture;
class Renderable;
class FontQuadCacheEntry;

class FontQuad : public QovBase {
  QOV_DECLARE_CLASS(FontQuad)
public:
  enum { NUMSYMBOLS = 1024 };
  enum {
    ALIGN_CENTRE_X = 4, ALIGN_RIGHT = 8, ALIGN_CENTRE_Y = 16, ALIGN_BOTTOM = 32, ALIGN_TYPICAL_BOTTOM = 64,
    ALIGN_NO_CACHE = 128
  };
  static constexpr int32_t COMPUTED_OFFSET = -999;

  struct SymbolData {
    Quad* pGlyphQuad = nullptr;
    Quad* pAccentQuad = nullptr;
    int32_t spacing = 0;
    int32_t accentOffsetX = 0;
    int32_t accentOffsetY = 0;
  };
  struct Size {
    int32_t width = 0;
    int32_t height = 0;
  };

  FontQuad();
  ~FontQuad() override;

  void addSourceTexture(Texture* texture, uint16_t firstSymbol);
  void addSourceTextures(const std::string& name);
  Size getSymbolSize(uint16_t code) const;
  // With maxWidth: on overflow *maxWidth receives the byte index where the overflowing symbol
  // starts (an escape's 0x1F byte), and the size before it is returned.
  Size measureText(const std::string& text, int32_t* maxWidth) const;
  // As drawn by TextLine: readable colour markup takes no room, unreadable markup is text.
  Size measureColoredText(const std::string& text) const;
  int32_t countSymbols(const std::string& text) const;
  void setCompositeChar(uint16_t composite, uint16_t base, uint16_t accent, int32_t yOffset);
  void addCompositeChars();
  void drawText(Renderable* owner, int32_t alignment, const std::string& text);
  void print(float x, float y, float z, uint32_t color, int32_t alignment, const std::string& text);
  void printShadowed(float x, float y, float z, uint32_t color, int32_t alignment, const std::string& text,
                     float dx, float dy, float dz, uint32_t shadowColor);
  void drawTextShadowed(Renderable* owner, int32_t alignment, const std::string& text, float dx, float dy,
                        float dz, uint32_t shadowColor);
  FontQuadCacheEntry* createCacheTexture();
  FontQuadCacheEntry* findFreeCacheEntry();
  FontQuadCacheEntry* getCacheEntry(const std::string& text);

  // The symbol starting at text[i], i moved past it; -1 at the end (or inside a cut escape).
  static int32_t nextSymbol(const std::string& text, size_t& i);
  // The record of a code; null for codes without one.
  const SymbolData* record(int32_t code) const;
  // The font has a glyph for the code.
  bool draws(int32_t code) const;
  // Integer width (or defaultWidth) and height (or 0) of a code, and its advance.
  Size symbolCell(int32_t code) const;
  int32_t advanceOf(int32_t code) const;

  int32_t defaultWidth = 4;
  int32_t defaultSpacing = 1;
  int32_t maxHeight = 0;
  int32_t typicalHeight = 0;
  int32_t accentBaseUpper = 0;
  int32_t accentBaseLower = 0;
  bool bCacheEnabled = true;
  bool bClearCacheToWhite = false;
  SymbolData symbolData[NUMSYMBOLS];
  QovBase cacheTextures;
  QovBase cacheEntries;
  int32_t cacheTTLframes = 2;
  uint16_t nextSymbolToLoad = 33;

private:
  void recomputeHeights();
  void drawAccents(Renderable* owner, const std::string& text);
  void drawGlyphs(Renderable* temporary, float x, float y, float z, const std::string& text);
  void drawSplit(Renderable* temporary, float x, float y, float z, const std::string& text);
};
