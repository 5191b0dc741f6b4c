/*
 * Keeps one text as a strip of pixels in a row of a cache texture and draws it as a single quad.
 * fillCache wipes the former strip, copies the glyphs in and shrinks the quad to the new text's
 * box; draw then shows it in the owner's transform and colour and stamps the frame. The font must
 * fill an entry before drawing it.
 */
#include "graphics/FontQuadCacheEntry.h"

#include <algorithm>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/Quad.h"
#include "graphics/Renderable.h"
#include "graphics/Texture.h"

QOV_IMPLEMENT_CLASS(FontQuadCacheEntry, QovBase, "FontQuadCacheEntry");

namespace {
[[noreturn]] void surfaceFailed(HRESULT result, const char* statement, int line) {
  ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                      ErrorManager::getDXErrorString(result).c_str(), statement, "FontQuadCacheEntry::fillCache",
                      "FontQuadCacheEntry", line);
}

// Cuts a glyph copy to the columns 0 .. width of the cache row: with negative spacing the last
// glyph may reach past a text narrower than the row. False when nothing is left.
bool clipToRow(RECT& source, POINT& dest, int32_t width) {
  // A glyph starting at -3 loses its first three columns and begins at 0.
  if (dest.x < 0) {
    source.left -= dest.x;
    dest.x = 0;
  }
  // In a row of 256, a glyph 10 wide placed at 250 keeps 6 columns.
  if (dest.x + (source.right - source.left) > width) source.right = source.left + (width - dest.x);
  return source.right > source.left;
}
}  // namespace

FontQuadCacheEntry::FontQuadCacheEntry(FontQuad* font, Texture* texture, int32_t left, int32_t top, int32_t bottom,
                                       int32_t right)
    : font(font), pQuad(new Quad(texture)) {
  pQuad->setTextureRect(left, top, bottom, right);
}

// The quad belongs to the entry; the texture is shared by other rows and stays.
FontQuadCacheEntry::~FontQuadCacheEntry() { delete pQuad; }

void FontQuadCacheEntry::fillCache(const std::string& newText) {
  // A copy, because the quad's rectangle is replaced below. Its left and top stay the row's fixed
  // corner from one text to the next.
  PixelRect area = pQuad->pixelRect;
  // The previous box is empty after a text without glyph pixels (spaces only): nothing to clear.
  if (area.width() > 0 && area.height() > 0) pQuad->texture->clear(&area, font->bClearCacheToWhite);
  text = newText;
  IDirect3DSurface8* destSurface = nullptr;
  HRESULT result = pQuad->texture->dxTexture->GetSurfaceLevel(0, &destSurface);
  if (FAILED(result)) surfaceFailed(result, "pQuad->getTexture()->dxTexture->GetSurfaceLevel(0,&pDestSurface)", __LINE__);
  IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
  IDirect3DSurface8* srcSurface = nullptr;
  Texture* srcTexture = nullptr;
  const int32_t cacheWidth = pQuad->texture->realWidth;
  int32_t x = area.left, bottom = area.top, right = area.left;
  size_t i = 0;
  for (int32_t code; (code = FontQuad::nextSymbol(text, i)) >= 0;) {
    FontQuad::Size cell = font->symbolCell(code);
    // The edge of the last cell, without trailing spacing: two cells 10 wide with spacing 1 end at
    // 21, though the advances add up to 22.
    right = x + cell.width;
    bottom = std::max(bottom, area.top + cell.height);
    const FontQuad::SymbolData* r = font->record(code);
    if (r && r->pGlyphQuad) {
      Quad* glyph = r->pGlyphQuad;
      // Neighbouring glyphs often share a texture, so its surface is kept until a glyph from
      // another one comes up.
      if (glyph->texture != srcTexture) {
        if (srcSurface) srcSurface->Release();
        srcTexture = glyph->texture;
        result = srcTexture->dxTexture->GetSurfaceLevel(0, &srcSurface);
        if (FAILED(result))
          surfaceFailed(result, "srcQuad->getTexture()->dxTexture->GetSurfaceLevel(0,&pSrcSurface)", __LINE__);
      }
      const PixelRect& g = glyph->pixelRect;
      RECT source = {g.left, g.top, g.right, g.bottom};
      POINT dest = {x, area.top};
      if (clipToRow(source, dest, cacheWidth)) device->CopyRects(srcSurface, &source, 1, destSurface, &dest);
    }
    x += font->advanceOf(code);
  }
  right = std::clamp(right, area.left, cacheWidth);
  // GetSurfaceLevel adds a reference to the surface, so both are given back here.
  if (srcSurface) srcSurface->Release();
  destSurface->Release();
  pQuad->setTextureRect(area.left, area.top, bottom, right);
  // The quad's size changed with the text, so the top-left anchor is set again.
  pQuad->origin = Vec3(-pQuad->width * 0.5f, pQuad->height * 0.5f, 0.0f);
}

void FontQuadCacheEntry::draw(Renderable* owner) {
  Renderable temporary;
  temporary.setPostXform(&owner->xform);
  temporary.bSkipVisibility = 1;
  temporary.color = owner->color;
  temporary.pSkin = pQuad;
  temporary.updateVisual();
  temporary.render();
  // The stamp keeps findFreeCacheEntry from giving the row away while it is in use.
  lastUsedFrame = qov->frameNumber;
}
