// Texture creation, surface loading and result names of the D3DX subset.
#include <cstring>
#include <vector>

#include "platform/d3dx/d3dx8.h"

// Creates a single level in A8R8G8B8 whatever levels and format ask for, which fits the four bytes
// per pixel assumed by copyInto.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!device) return D3DERR_INVALIDCALL;
  return device->CreateTexture(width, height, 1, usage, D3DFMT_A8R8G8B8, pool, texture);
}

namespace {

// Rejects empty and inverted rectangles as well as those outside the surface. right and bottom are
// exclusive, so they may equal width and height.
bool validRect(const RECT& r, UINT width, UINT height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         r.right <= static_cast<LONG>(width) && r.bottom <= static_cast<LONG>(height);
}

// Shared by both loaders. It copies pixels one to one without scaling, so the two areas must have
// the same size; a null destRect means the whole destination. sourcePitch is in bytes, and callers
// check sourceArea beforehand.
HRESULT copyInto(IDirect3DSurface8* dest, const RECT* destRect, const uint32_t* source, UINT sourcePitch,
                 const RECT& sourceArea) {
  RECT area = destRect ? *destRect : RECT{0, 0, static_cast<LONG>(dest->width), static_cast<LONG>(dest->height)};
  LONG w = area.right - area.left, h = area.bottom - area.top;
  if (w != sourceArea.right - sourceArea.left || h != sourceArea.bottom - sourceArea.top) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked;
  if (FAILED(dest->LockRect(&locked, &area, 0))) return D3DERR_INVALIDCALL;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
  // Goes row by row because the two pitches can differ. Only the source is offset, as the lock
  // already starts at the destination area: top 2, left 3 and a pitch of 1024 start at byte 2 *
  // 1024 + 12 = 2060.
  for (LONG y = 0; y < h; y++)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                bytes + (sourceArea.top + y) * static_cast<size_t>(sourcePitch) + sourceArea.left * 4, w * 4);
  dest->UnlockRect();
  return D3D_OK;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* dest, const void*, const RECT* destRect, const void* source,
                                  D3DFORMAT sourceFormat, UINT sourcePitch, const void*, const RECT* sourceRect,
                                  DWORD, D3DCOLOR) {
  // Unlike the destination rectangle, the source rectangle is required. Both accepted formats use
  // four bytes per pixel.
  if (!dest || !source || !sourceRect || sourcePitch < 4 ||
      (sourceFormat != D3DFMT_A8R8G8B8 && sourceFormat != D3DFMT_X8R8G8B8))
    return D3DERR_INVALIDCALL;
  // A pitch of 1024 allows right up to 256. The buffer's height isn't a parameter, so the caller
  // must make sure it holds at least bottom rows.
  if (sourceRect->left < 0 || sourceRect->top < 0 || sourceRect->left >= sourceRect->right ||
      sourceRect->top >= sourceRect->bottom || static_cast<UINT>(sourceRect->right) * 4 > sourcePitch)
    return D3DERR_INVALIDCALL;
  return copyInto(dest, destRect, static_cast<const uint32_t*>(source), sourcePitch, *sourceRect);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* dest, const void*, const RECT* destRect,
                                   IDirect3DSurface8* source, const void*, const RECT* sourceRect, DWORD,
                                   D3DCOLOR) {
  if (!dest || !source) return D3DERR_INVALIDCALL;
  RECT area = sourceRect ? *sourceRect
                         : RECT{0, 0, static_cast<LONG>(source->width), static_cast<LONG>(source->height)};
  // Checked before any pixels are fetched, so a bad rectangle costs no back-buffer read.
  if (!validRect(area, source->width, source->height)) return D3DERR_INVALIDCALL;
  // Back-buffer pixels are first read from the device into a temporary buffer of the full surface
  // size, even for a small area. Other surfaces are copied straight from pixels(). In both cases
  // rows are width * 4 bytes apart.
  if (source->kind == IDirect3DSurface8::BACK_BUFFER) {
    std::vector<uint32_t> pixels(static_cast<size_t>(source->width) * source->height);
    source->device->readBackBuffer(pixels.data());
    return copyInto(dest, destRect, pixels.data(), source->width * 4, area);
  }
  return copyInto(dest, destRect, source->pixels(), source->width * 4, area);
}

// Finds an exact match by linear search and returns a string literal, which the caller must not
// free. A code not in the table gives "Unknown", so the result is never null.
const char* DXGetErrorString8(HRESULT result) {
  struct Name {
    HRESULT code;
    const char* name;
  };
  static const Name names[] = {
      {D3D_OK, "D3D_OK"},
      {E_FAIL, "E_FAIL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
      {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
      {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
      {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
      {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
      {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
  };
  for (const Name& entry : names)
    if (entry.code == result) return entry.name;
  return "Unknown";
}
