// Textures, surfaces and vertex buffers: system-memory copies the device draws from.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/D3DDeviceImpl.h"
#include "platform/d3d8/d3d8.h"

// Gives up one reference, and the object deletes itself when the last one goes. The new count is
// kept in a local because reading refCount after the delete would touch freed memory.
UINT D3DUnknown::Release() {
  UINT left = --refCount;
  if (left == 0) delete this;
  return left;
}

namespace {

// The rectangle of a lock, clipped to the surface; false when it is empty or outside.
bool lockArea(const RECT* rect, UINT width, UINT height, RECT* area) {
  *area = rect ? *rect : RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  // Nothing is trimmed to fit: a rectangle reaching past an edge fails the whole lock. On a 64 x
  // 64 surface {0, 0, 65, 64} is refused, and so is the zero-width {8, 0, 8, 64}.
  return area->left >= 0 && area->top >= 0 && area->left < area->right && area->top < area->bottom &&
         area->right <= static_cast<LONG>(width) && area->bottom <= static_cast<LONG>(height);
}

// Texture levels and surfaces all report the same 32-bit format, so Size is four bytes a pixel: 64
// x 32 gives 8192.
void describe(D3DSURFACE_DESC* desc, D3DRESOURCETYPE type, UINT width, UINT height) {
  *desc = {};
  desc->Format = D3DFMT_A8R8G8B8;
  desc->Type = type;
  desc->Pool = D3DPOOL_MANAGED;
  desc->Width = width;
  desc->Height = height;
  desc->Size = width * height * 4;
}

}  // namespace

// ---- textures

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height)
    : device(device), width(width), height(height), texels(static_cast<size_t>(width) * height) {}

IDirect3DTexture8::~IDirect3DTexture8() {
  // The device holds plain pointers to textures, which keep nothing alive, so it must hear of the
  // end while this object still exists.
  if (device) device->impl->textureDestroyed(this);
}

void IDirect3DTexture8::touch(const RECT& area) {
  if (device) device->impl->textureChanged(this);
  if (!bDirty) {
    dirty = area;
    bDirty = true;
    return;
  }
  // One bounding box stands for all changes since bDirty was last clear. Locks of {0, 0, 8, 8} and
  // {32, 32, 40, 40} leave {0, 0, 40, 40}, texels between them included.
  dirty = {std::min(dirty.left, area.left), std::min(dirty.top, area.top),
           std::max(dirty.right, area.right), std::max(dirty.bottom, area.bottom)};
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0 || !desc) return D3DERR_INVALIDCALL;
  describe(desc, D3DRTYPE_TEXTURE, width, height);
  return D3D_OK;
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (level != 0 || !surface) return D3DERR_INVALIDCALL;
  *surface = new IDirect3DSurface8(IDirect3DSurface8::TEXTURE_LEVEL, device, this, width, height);
  return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  RECT area;
  if (level != 0 || !locked || !lockArea(rect, width, height, &area)) return D3DERR_INVALIDCALL;
  // Texels outside the rectangle keep their values, with D3DLOCK_DISCARD too.
  if (!(flags & D3DLOCK_READONLY)) touch(area);
  // The caller writes through pBits after this returns, which is why touch ran first. With width
  // 64, an area starting at left 3, top 2 begins at texel 2 * 64 + 3 = 131, and rows are 256 bytes
  // apart.
  locked->Pitch = static_cast<int>(width * 4);
  locked->pBits = texels.data() + static_cast<size_t>(area.top) * width + area.left;
  return D3D_OK;
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) { return level == 0 ? D3D_OK : D3DERR_INVALIDCALL; }

// ---- surfaces

IDirect3DSurface8::IDirect3DSurface8(Kind kind, IDirect3DDevice8* device, IDirect3DTexture8* texture,
                                     UINT width, UINT height)
    : kind(kind), device(device), texture(texture), width(width), height(height) {
  // A level surface works directly on the texture's texels, so it holds a reference until its
  // destructor; the texture cannot go away under it.
  if (texture) texture->AddRef();
  if (kind == IMAGE) image.resize(static_cast<size_t>(width) * height);
}

IDirect3DSurface8::~IDirect3DSurface8() {
  if (texture) texture->Release();
}

uint32_t* IDirect3DSurface8::pixels() {
  switch (kind) {
    case IMAGE: return image.data();
    case TEXTURE_LEVEL: return texture->texels.data();
    default: return nullptr;
  }
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  describe(desc, D3DRTYPE_SURFACE, width, height);
  return D3D_OK;
}

HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  RECT area;
  // A back buffer has no system-memory pixels, so locking one fails here.
  if (!locked || !pixels() || !lockArea(rect, width, height, &area)) return D3DERR_INVALIDCALL;
  if (texture && !(flags & D3DLOCK_READONLY)) texture->touch(area);
  locked->Pitch = static_cast<int>(width * 4);
  locked->pBits = pixels() + static_cast<size_t>(area.top) * width + area.left;
  return D3D_OK;
}

HRESULT IDirect3DSurface8::UnlockRect() { return D3D_OK; }

// ---- vertex buffers

HRESULT IDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** out, DWORD) {
  if (!out || offset > data.size()) return D3DERR_INVALIDCALL;
  // Size 0 means the rest of the buffer: offset 100 in 256 bytes gives 156.
  if (size == 0) size = static_cast<UINT>(data.size()) - offset;
  if (offset + size > data.size()) return D3DERR_INVALIDCALL;
  *out = data.data() + offset;
  return D3D_OK;
}

// Lock hands out the buffer's own storage, so there is nothing to copy back.
HRESULT IDirect3DVertexBuffer8::Unlock() { return D3D_OK; }
