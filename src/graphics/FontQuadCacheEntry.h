#pragma once
// One row of a font's glyph cache: the pixels of one recently drawn text on a cache texture.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class FontQuad;
class Quad;
class Renderable;
class Texture;

class FontQuadCacheEntry : public QovBase {
  QOV_DECLARE_CLASS(FontQuadCacheEntry)
public:
  FontQuadCacheEntry(FontQuad* font, Texture* texture, int32_t left, int32_t top, int32_t bottom, int32_t right);
  ~FontQuadCacheEntry() override;

  void fillCache(const std::string& text);
  void draw(Renderable* owner);

  int32_t lastUsedFrame = -1000;
  std::string text;
  FontQuad* font;
  Quad* pQuad;
};
