#pragma once
// The D3DX font object: single-byte text of a TrueType face drawn in back-buffer pixels
// (top-left origin) from a glyph atlas texture. Drawing leaves the device's transforms,
// render states, stage-0 states and texture as it found them.
#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/gdi/Gdi.h"

class TrueTypeFace;

class ID3DXFont : public D3DUnknown {
public:
  // Draws `text` (count < 0: zero-terminated) with its first line's top at rect->top, starting at
  // rect->left. Supported formats: DT_SINGLELINE (line feeds are not breaks), DT_NOPREFIX ('&' is
  // drawn; without it "&&" draws one '&' and a single '&' is dropped). Returns the text height.
  int DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color);

  // Layer internals.
  struct GlyphCell {
    bool bDrawn = false;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int left = 0, top = 0, width = 0, height = 0;  // top: from the line's top downwards
    int advance = 0;
  };
  ID3DXFont(IDirect3DDevice8* device, TrueTypeFace* face);
  ~ID3DXFont() override;
  bool build();
  int lineHeight() const { return lineStep; }
  const TrueTypeFace& typeface() const { return *face; }

private:
  struct FontVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
  };
  void appendGlyph(const GlyphCell& cell, float x, float y, D3DCOLOR color);
  void flushVertices();

  IDirect3DDevice8* device;
  TrueTypeFace* face;
  IDirect3DTexture8* atlas = nullptr;
  GlyphCell cells[256];
  int lineStep = 0;
  std::vector<FontVertex> vertices;  // reused from draw to draw
};

// D3DERR_NOTAVAILABLE when no face matches, D3DERR_INVALIDCALL on null arguments.
HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* logfont, ID3DXFont** font);
