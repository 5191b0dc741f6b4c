#pragma once
// The device's inner state over GL (platform layer only).
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <set>
#include <vector>

#include "platform/d3d8/d3d8.h"

class D3DDeviceImpl {
public:
  // One stage-0 channel: whether the texture takes part, times a product of diffuse (bit 1)
  // and texture factor (bit 2); no bit set means white.
  struct Channel {
    bool bTexture;
    uint8_t factors;
    bool operator==(const Channel&) const = default;
  };
  // Everything that must be equal for two draws to share one GL call.
  struct DrawKey {
    IDirect3DTexture8* texture;
    Channel color, alpha;
    GLenum mode;
    bool bBlend, bAlphaTest;
    DWORD srcBlend, destBlend, alphaFunc, alphaRef, cullMode;
    DWORD magFilter, minFilter, addressU, addressV;
    bool bDiscardPixels;  // the test hook's setting when drawn: no GL draw
    bool operator==(const DrawKey&) const = default;
  };
  struct GLVertex {
    float position[4];
    uint8_t color[4];  // R, G, B, A
    float uv[2];
  };

  explicit D3DDeviceImpl(IDirect3DDevice8* owner);
  ~D3DDeviceImpl();
  bool create(HWND focusWindow, const D3DPRESENT_PARAMETERS& parameters);
  void applyPresentation(const D3DPRESENT_PARAMETERS& parameters);
  void resetStates();
  HRESULT cooperativeLevel();
  void makeCurrent();
  void setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix);
  void draw(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT stride, UINT primitiveCount);
  void flush();
  void clear(D3DCOLOR color);
  HRESULT present();
  void readBackBuffer(uint32_t* pixels);
  void textureChanged(IDirect3DTexture8* texture);
  void textureDestroyed(IDirect3DTexture8* texture);

  IDirect3DDevice8* owner;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint framebuffer = 0, colorBuffer = 0;
  UINT width = 1, height = 1;
  D3DPRESENT_PARAMETERS presentation = {};
  bool bNeedsReset = false;
  DWORD renderStates[D3DRS_COUNT] = {};
  DWORD stageStates[D3DTSS_COUNT] = {};
  D3DMATRIX world = {}, view = {}, projection = {};
  bool bMatricesDirty = true;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* stream = nullptr;
  std::set<IDirect3DTexture8*> textures;
  std::vector<GLVertex> batch;
  DrawKey batchKey = {};
  bool bHaveKey = false;
  unsigned drawCalls = 0;  // GL draw calls issued (batching is measured by it)

private:
  DrawKey currentKey(GLenum mode) const;
  void appendVertex(const uint8_t* source, const DrawKey& key, D3DCOLOR tfactor);
  void applyKey(const DrawKey& key);
  void applyMatrices();
  void uploadTexture(IDirect3DTexture8* texture);
};
