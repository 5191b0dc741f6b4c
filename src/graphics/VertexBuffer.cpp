/*
 * Keeps vertices in a system array and a device buffer, and draws from the device buffer. After
 * writing pVertexArray a caller must call update, because draw uploads nothing itself. With
 * texture-factor support, the diffuse value of vertex 0 also serves as the colour of the whole
 * buffer: setColor stores it there and draw passes it to the device.
 */
#include "graphics/VertexBuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "graphics/Texture.h"

QOV_IMPLEMENT_CREATABLE_CLASS(VertexBuffer, QovBase, "VertexBuffer");

namespace {

D3DPRIMITIVETYPE d3dType(int type) {
  // Indexed by the class's primitive enum, so both must keep the same order.
  static const D3DPRIMITIVETYPE kTypes[] = {D3DPT_POINTLIST,    D3DPT_LINELIST,     D3DPT_LINESTRIP,
                                            D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN};
  return kTypes[type];
}

IDirect3DDevice8* device() { return qov->pQovGraphics->dxDevice; }

bool colorByTextureFactor() { return !qov->pQovGraphics->bAlphaCapture && qov->pQovGraphics->bTFACTORSupport; }

}  // namespace

VertexBuffer::VertexBuffer(int32_t count) { resize(count); }

VertexBuffer::~VertexBuffer() { release(); }

void VertexBuffer::release() {
  if (dxVBuffer) dxVBuffer->Release();
  dxVBuffer = nullptr;
  delete[] pVertexArray;
  pVertexArray = nullptr;
}

void VertexBuffer::resize(int32_t count) {
  // An unchanged count keeps the contents; any other count discards both copies.
  if (count == vertices) return;
  release();
  vertices = count;
  if (count <= 0) return;
  pVertexArray = new Vertex[count]();
  createDXobject();
}

void VertexBuffer::createDXobject() {
  if (dxVBuffer) dxVBuffer->Release();
  dxVBuffer = nullptr;
  // Write-only is enough because the data is never read back from the device; pVertexArray remains
  // the source.
  HRESULT result = device()->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, D3DFVF_QOVVERTEX,
                                                D3DPOOL_MANAGED, &dxVBuffer);
  if (FAILED(result))
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                        ErrorManager::getDXErrorString(result).c_str(),
                        "qov->pQovGraphics->dxDevice->CreateVertexBuffer( vertices*sizeof(Vertex), "
                        "D3DUSAGE_WRITEONLY, D3DFVF_QOVVERTEX, D3DPOOL_MANAGED, &dxVBuffer )",
                        "VertexBuffer::createDXobject", "VertexBuffer", __LINE__);
}

void VertexBuffer::update() {
  if (vertices <= 0) return;
  BYTE* data = nullptr;
  if (FAILED(dxVBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) return;
  std::memcpy(data, pVertexArray, vertices * sizeof(Vertex));
  dxVBuffer->Unlock();
  qov->frameStats[Qov::STAT_VB_WRITES]++;
}

void VertexBuffer::setColor(uint32_t color, bool bForce) {
  if (vertices <= 0) return;
  if (!bForce) {
    // No upload is needed here, as draw reads the colour from the system array.
    if (qov->pQovGraphics->bTFACTORSupport) {
      pVertexArray[0].diffuse = color;
      return;
    }
    // Vertex 0 stands for all the others, so an equal colour skips the rewrite and the upload.
    if (pVertexArray[0].diffuse == color) return;
  }
  for (int32_t i = 0; i < vertices; i++) pVertexArray[i].diffuse = color;
  update();
  pVertexArray[0].diffuse = color;
}

// Too few vertices can give 0 or less, such as -1 for a strip of one vertex; drawRange skips
// these.
int32_t VertexBuffer::primitiveCount(int type, int32_t n) {
  switch (type) {
    case POINTLIST: return n;
    case LINELIST: return n / 2;
    case LINESTRIP: return n - 1;
    case TRIANGLELIST: return n / 3;
    case TRIANGLESTRIP:
    case TRIANGLEFAN: return n - 2;
    default: return -1;
  }
}

void VertexBuffer::draw(Texture* texture, int type, int32_t first, int32_t count) {
  if (vertices <= 0) return;
  first = std::clamp(first, 0, vertices);
  // With 10 vertices, first 8 and count 5 draw only 2.
  int32_t n = count < 0 ? vertices - first : std::min(count, vertices - first);
  qov->frameStats[Qov::STAT_VERTICES] += n;
  if (texture) {
    texture->activate();
    // Opaque textures are drawn without blending, which is switched back on below, before the
    // debug passes.
    if (!texture->bHasAlpha) device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  } else {
    device()->SetTexture(0, nullptr);
  }
  if (colorByTextureFactor()) device()->SetRenderState(D3DRS_TEXTUREFACTOR, pVertexArray[0].diffuse);
  if (type < POINTLIST || type > TRIANGLEFAN)
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d",
                        stringFormat("Unknown primitive type %d", type).c_str(), "VertexBuffer::draw",
                        "src/VertexBuffer", __LINE__);
  drawRange(type, first, n);
  // Also ends the recursion: drawDebugPasses calls draw with no texture, so it is not entered
  // again from there.
  if (!texture) return;
  if (!texture->bHasAlpha) device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  drawDebugPasses(first, n);
}

void VertexBuffer::drawRange(int type, int32_t first, int32_t count) {
  int32_t primitives = primitiveCount(type, count);
  if (primitives <= 0) return;
  device()->SetStreamSource(0, dxVBuffer, sizeof(Vertex));
  device()->DrawPrimitive(d3dType(type), first, primitives);
}

void VertexBuffer::drawDebugPasses(int32_t first, int32_t count) {
  if (qov->debugLevel & 0x40) {
    setColor(0x40FFFFFF, true);
    draw(nullptr, TRIANGLESTRIP, first, count);
    setColor(0xFFFFFFFF, true);
  }
  if (qov->debugLevel & 0x08) draw(nullptr, LINESTRIP, first, count);
}
