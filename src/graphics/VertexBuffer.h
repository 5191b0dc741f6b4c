#pragma once
// The one way geometry reaches the screen: a system-memory vertex array mirrored into a device
// vertex buffer and drawn as one of six primitive types with one texture.
#include <cstdint>

#include "engine/QovBase.h"

class Texture;
class IDirect3DVertexBuffer8;

// D3DFVF_QOVVERTEX layout: position, ARGB diffuse, one texture coordinate pair (24 bytes).
struct Vertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(Vertex) == 24, "Vertex must match D3DFVF_QOVVERTEX");

class VertexBuffer : public QovBase {
  QOV_DECLARE_CLASS(VertexBuffer)
public:
  enum { POINTLIST, LINELIST, LINESTRIP, TRIANGLELIST, TRIANGLESTRIP, TRIANGLEFAN };

  explicit VertexBuffer(int32_t count = 0);
  ~VertexBuffer() override;

  // New vertex count; contents are undefined until written. 0 or less leaves no copies.
  void resize(int32_t count);
  void createDXobject();
  // Sends the system copy to the device copy.
  void update();
  // Colour of the whole buffer; unforced with texture-factor colouring only vertex 0 changes.
  void setColor(uint32_t color, bool bForce);
  // count < 0: to the end. The range is clamped to the buffer.
  void draw(Texture* texture, int type, int32_t first, int32_t count);

  Vertex* pVertexArray = nullptr;
  int32_t vertices = 0;
  IDirect3DVertexBuffer8* dxVBuffer = nullptr;

  // Primitives drawn for n vertices of a type; -1 for an unknown type.
  static int32_t primitiveCount(int type, int32_t n);

private:
  void release();
  // Stream source and DrawPrimitive only (texture and states already set).
  void drawRange(int type, int32_t first, int32_t count);
  void drawDebugPasses(int32_t first, int32_t count);
};
