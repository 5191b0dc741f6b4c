#pragma once
// The one rendering device of the program and everything that decides how the picture reaches
// the screen: display mode, window or full screen, the render-state baseline, presentation,
// device loss and restore, screenshots and back-buffer read-back.
//
// Test hook for device loss: IDirect3DDevice8::forceDeviceLost(true) (platform/d3d8/d3d8.h)
// makes dxDevice->TestCooperativeLevel() report D3DERR_DEVICELOST; forceDeviceLost(false) then
// makes it report D3DERR_DEVICENOTRESET until restorePresentation(true) resets the device.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/d3d8/d3d8.h"

class RuntimeClass;
class MemoryImageFile;
class Context;

// The engine's one vertex format: position, diffuse colour, one texture coordinate pair.
constexpr DWORD D3DFVF_QOVVERTEX = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class QovGraphics {
public:
  QovGraphics();
  virtual RuntimeClass* getClass();
  virtual ~QovGraphics();
  virtual void onQOVmodeChange(int oldMode, int newMode) {}

  QovGraphics(const QovGraphics&) = delete;
  QovGraphics& operator=(const QovGraphics&) = delete;

  void clear(D3DCOLOR color);
  void setGlobalRenderState();
  void flip();
  bool restorePresentation(bool bReset);
  void changePresentationParameters(int width, int height, bool bFullScreen, bool bBilinearFilter,
                                    bool bUseVSync);
  void calcClosestMatchParameters(D3DFORMAT* format, bool* bFullScreen, int* width, int* height);
  void buildPresentationParameters(D3DPRESENT_PARAMETERS& d3dpp);
  void applyWindowPlacement();
  // Writes the screen keys into the user configuration (the destructor does it too).
  void writeConfiguration();
  void resetGammaRamp();
  void resetWorldTransform();
  MemoryImageFile* grabBackBuffer(bool* pOk);
  void saveScreenshot(std::string fileName, Context* root);
  void dumpAdapterInfo();
  void dumpCaps();

  static std::string D3DFORMAT2string(D3DFORMAT format);
  static int D3DFORMAT2bits(D3DFORMAT format);
  static uint32_t D3DFORMAT2colormask(D3DFORMAT format);

  struct Alignment {
    float x, y, z;
  };

  Alignment texelAlignment = {0.5f, -0.5f, 0.0f};
  // While the display test (ContextAutoConfigure) works with alignments of its own: the one from
  // before it (read or default), which the configuration keeps until the test has found one.
  std::optional<Alignment> alignmentBeforeTest;
  bool bFullScreen = false;
  bool bBilinearFilter = false;
  bool bUseVSync = false;
  bool bEnableFontCache = false;
  bool bUseReferenceDevice = false;
  bool bUseHardwareTL = false;
  bool bSimulate256x256TextureHW = false;
  int viewWidth = 800;
  int viewHeight = 600;
  int screenWidth = 800;
  int screenHeight = 600;
  int desktopWidth = 0;
  int desktopHeight = 0;
  int bitsPerPixel = 0;
  float aspectRatio = 0.75f;
  bool bBrokenAlphaOp = false;
  bool bTFACTORSupport = false;
  bool bAlphaCapture = false;
  bool bTextShadows = false;
  IDirect3DDevice8* dxDevice = nullptr;
  IDirect3D8* dxD3D = nullptr;
  D3DCAPS8 caps = {};
  D3DFORMAT desktopFormat = D3DFMT_UNKNOWN;
  RECT workArea = {};
  D3DPRESENT_PARAMETERS d3dpp = {};
  bool bAllowTL = false;

private:
  void readConfiguration();
  void applyCoverageAlpha(MemoryImageFile* image, MemoryImageFile* coverage);
};
