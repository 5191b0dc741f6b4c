/*
 * Draws single-byte text as textured quads, one per visible glyph, in back-buffer pixel
 * coordinates. D3DXCreateFontIndirect opens a face, and build() then renders all 256 byte values,
 * packs their coverage into one atlas texture and records each glyph's placement in cells.
 * DrawTextA walks the string with a pen position, appendGlyph queues two triangles per visible
 * glyph in vertices, and flushVertices sends them in a single draw call. build() has to succeed
 * before any text is drawn, since cells, lineStep and atlas are all filled there.
 */
#include "platform/d3dx/D3DXFont.h"

#include <cstring>
#include <memory>

#include "platform/d3d8/D3DDeviceImpl.h"
#include "platform/gdi/TrueTypeFace.h"

namespace {
constexpr int kAtlasWidth = 256;
// Has to match the field order of FontVertex: position, colour, then one texture coordinate pair.
// Positions are untransformed, so the matrices set in DrawTextA apply to them.
constexpr DWORD kFontFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Each render state that DrawTextA sets needs an entry here, otherwise its text setting stays on
// the device after the call. The same holds for the stage states below.
const D3DRENDERSTATETYPE kSavedRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAFUNC,        D3DRS_ALPHAREF, D3DRS_CULLMODE,
};
const D3DTEXTURESTAGESTATETYPE kSavedStageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,  D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV,
};
constexpr size_t kRenderStateCount = std::size(kSavedRenderStates);
constexpr size_t kStageStateCount = std::size(kSavedStageStates);

// Everything DrawTextA changes on the device, put back by restore().
struct SavedDeviceState {
  explicit SavedDeviceState(IDirect3DDevice8* device) : device(device) {
    device->GetTransform(D3DTS_WORLD, &world);
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    for (size_t i = 0; i < kRenderStateCount; i++) device->GetRenderState(kSavedRenderStates[i], &renderStates[i]);
    for (size_t i = 0; i < kStageStateCount; i++) device->GetTextureStageState(0, kSavedStageStates[i], &stageStates[i]);
    texture = device->impl->texture;
  }
  // Runs when DrawTextA returns, after flushVertices, so the batch is still drawn with the text
  // settings.
  ~SavedDeviceState() {
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    for (size_t i = 0; i < kRenderStateCount; i++) device->SetRenderState(kSavedRenderStates[i], renderStates[i]);
    for (size_t i = 0; i < kStageStateCount; i++) device->SetTextureStageState(0, kSavedStageStates[i], stageStates[i]);
    device->SetTexture(0, texture);
  }
  IDirect3DDevice8* device;
  D3DMATRIX world, view, projection;
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageStateCount];
  IDirect3DTexture8* texture;
};

// Pixels of a back buffer of width x height, top-left origin, y downwards.
D3DMATRIX pixelProjection(UINT width, UINT height) {
  D3DMATRIX m = {};
  m._11 = 2.0f / static_cast<float>(width);
  m._22 = -2.0f / static_cast<float>(height);
  m._33 = 1.0f;
  m._41 = -1.0f;
  m._42 = 1.0f;
  m._44 = 1.0f;
  return m;
}

D3DMATRIX identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}
}  // namespace

// Takes ownership of face, which the destructor deletes, and holds a reference on the device for
// the font's lifetime.
ID3DXFont::ID3DXFont(IDirect3DDevice8* device, TrueTypeFace* face) : device(device), face(face) {
  device->AddRef();
}

ID3DXFont::~ID3DXFont() {
  // atlas is still null when build() failed before or while creating the texture.
  if (atlas) atlas->Release();
  delete face;
  device->Release();
}

// Works in two passes because the atlas height is known only after packing: the first places the
// glyphs, the second copies their pixels. The glyphs array keeps the coverage alive in between.
bool ID3DXFont::build() {
  lineStep = face->lineHeight();
  TrueTypeFace::Glyph glyphs[256];
  // Shelf packing, one pixel apart.
  int x = 1, y = 1, shelf = 0;
  for (int c = 0; c < 256; c++) {
    GlyphCell& cell = cells[c];
    // A byte the face can't render keeps the default cell: nothing drawn and no advance.
    if (!face->renderByte(static_cast<uint8_t>(c), glyphs[c])) continue;
    const TrueTypeFace::Glyph& g = glyphs[c];
    cell.advance = g.advance;
    // Blank glyphs such as a space still move the pen but take no atlas room.
    if (g.width == 0 || g.height == 0) continue;
    // Starts a new shelf when the glyph and its one-pixel gap don't fit. At x = 245 a width of 10
    // gives 256 and stays; a width of 11 wraps to x = 1, below the tallest glyph of the old shelf.
    if (x + g.width + 1 > kAtlasWidth) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    cell.bDrawn = true;
    cell.left = g.left;
    // Turns a height above the baseline into a distance below the line's top: ascent 12 and top 9
    // give 3.
    cell.top = face->ascent - g.top;
    cell.width = g.width;
    cell.height = g.height;
    // Holds texel positions for now; the second pass reads them back and divides them by the atlas
    // size.
    cell.u0 = static_cast<float>(x);
    cell.v0 = static_cast<float>(y);
    x += g.width + 1;
    if (g.height > shelf) shelf = g.height;
  }
  // Has to follow the loop, which fills the space cell only when it reaches 0x20.
  for (int c = 0; c < 0x20; c++) cells[c].advance = cells[' '].advance;  // control bytes draw blank
  int atlasHeight = y + shelf + 1;
  if (FAILED(device->CreateTexture(kAtlasWidth, atlasHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas)))
    return false;
  D3DLOCKED_RECT locked;
  if (FAILED(atlas->LockRect(0, &locked, nullptr, 0))) return false;
  for (int row = 0; row < atlasHeight; row++) {
    auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch);
    // Transparent white everywhere, so the colour channels are the same inside and outside glyphs
    // and only alpha carries the shape.
    std::fill(line, line + kAtlasWidth, 0x00FFFFFFu);
  }
  for (int c = 0; c < 256; c++) {
    GlyphCell& cell = cells[c];
    if (!cell.bDrawn) continue;
    int left = static_cast<int>(cell.u0), top = static_cast<int>(cell.v0);
    // Coverage becomes alpha over white: 0x80 is stored as 0x80FFFFFF. Coverage rows are tightly
    // packed, while texture rows are stepped by Pitch.
    for (int gy = 0; gy < cell.height; gy++) {
      auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + (top + gy) * locked.Pitch);
      for (int gx = 0; gx < cell.width; gx++)
        line[left + gx] = 0x00FFFFFFu | (uint32_t(glyphs[c].coverage[gy * cell.width + gx]) << 24);
    }
    cell.u0 = static_cast<float>(left) / kAtlasWidth;
    cell.v0 = static_cast<float>(top) / atlasHeight;
    cell.u1 = static_cast<float>(left + cell.width) / kAtlasWidth;
    cell.v1 = static_cast<float>(top + cell.height) / atlasHeight;
  }
  atlas->UnlockRect(0);
  return true;
}

void ID3DXFont::appendGlyph(const GlyphCell& cell, float x, float y, D3DCOLOR color) {
  // Pixel centres are at whole coordinates: edges sit half a pixel before them.
  float left = x + cell.left - 0.5f, top = y + cell.top - 0.5f;
  float right = left + cell.width, bottom = top + cell.height;
  FontVertex quad[6] = {{left, top, 0.5f, color, cell.u0, cell.v0},     {right, top, 0.5f, color, cell.u1, cell.v0},
                        {right, bottom, 0.5f, color, cell.u1, cell.v1}, {left, top, 0.5f, color, cell.u0, cell.v0},
                        {right, bottom, 0.5f, color, cell.u1, cell.v1}, {left, bottom, 0.5f, color, cell.u0, cell.v1}};
  vertices.insert(vertices.end(), quad, quad + 6);
}

// Clearing after the draw keeps the vector's capacity for the next text. Text made only of blanks
// queues nothing and issues no draw call.
void ID3DXFont::flushVertices() {
  if (vertices.empty()) return;
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                          sizeof(FontVertex));
  vertices.clear();
}

int ID3DXFont::DrawTextA(const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color) {
  if (!text || !rect) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  IDirect3DSurface8* backBuffer = nullptr;
  // The size is queried on each call, so the projection follows the current back buffer.
  // GetBackBuffer adds a reference, hence the Release below.
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return 0;
  D3DSURFACE_DESC desc;
  backBuffer->GetDesc(&desc);
  backBuffer->Release();

  // Must be constructed before the first Set call below, or it would record the text settings
  // instead of the caller's.
  SavedDeviceState saved(device);
  D3DMATRIX one = identity(), projection = pixelProjection(desc.Width, desc.Height);
  device->SetTransform(D3DTS_WORLD, &one);
  device->SetTransform(D3DTS_VIEW, &one);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Texture times vertex colour: white texels yield the text colour, and coverage scales its
  // alpha.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTexture(0, atlas);
  device->SetVertexShader(kFontFvf);

  // Only left and top of the rectangle are read, so text is neither wrapped nor clipped to it.
  float penX = static_cast<float>(rect->left), penY = static_cast<float>(rect->top);
  int lines = 1;
  for (int i = 0; i < count; i++) {
    // The unsigned cast keeps bytes from 0x80 up from becoming negative indices into cells.
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '\n' && !(format & DT_SINGLELINE)) {
      penX = static_cast<float>(rect->left);
      penY += static_cast<float>(lineStep);
      lines++;
      continue;
    }
    // The marker is skipped and the next byte drawn as it is: "R&D" shows RD, "R&&D" shows R&D. A
    // trailing '&' ends the loop.
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (++i >= count) break;
      c = static_cast<uint8_t>(text[i]);
    }
    const GlyphCell& cell = cells[c];
    if (cell.bDrawn) appendGlyph(cell, penX, penY, color);
    penX += static_cast<float>(cell.advance);
  }
  flushVertices();
  // Counts line breaks, not drawn glyphs: with a lineStep of 16, "a\nb" returns 32 and empty text
  // returns 16.
  return lines * lineStep;
}

HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* logfont, ID3DXFont** font) {
  if (!device || !logfont || !font) return D3DERR_INVALIDCALL;
  *font = nullptr;
  TrueTypeFace* face = TrueTypeFace::open(*logfont);
  if (!face) return D3DERR_NOTAVAILABLE;
  // From here the font owns the face, so a failed build() frees the face, any atlas and the device
  // reference through the destructor. The caller's pointer stays null.
  auto created = std::make_unique<ID3DXFont>(device, face);
  if (!created->build()) return D3DERR_OUTOFVIDEOMEMORY;
  *font = created.release();
  return D3D_OK;
}
