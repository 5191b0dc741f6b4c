/*
 * Sets up the Direct3D 8 device and keeps its display mode, render states and window in step with
 * the configuration. The constructor reads the settings, queries the adapter and desktop, matches
 * the wanted mode to an available one, creates the device and applies the states. Later mode
 * changes go through the same matching, and restorePresentation repeats the state setup after a
 * device reset. Screenshots read the back buffer, with a second rendering to recover alpha for
 * TGA.
 */
#include "graphics/QovGraphics.h"

#include <algorithm>
#include <cstring>

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/RuntimeClass.h"
#include "graphics/MemoryImageFile.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8caps.h"
#include "platform/d3dx/d3dx8.h"
#include "platform/win32/Win32Window.h"

QOV_IMPLEMENT_GETCLASS(QovGraphics, void, "QovGraphics");

namespace {

const char* kSection = "QovGraphics";
// The display test finds an alignment within a pixel either way.
constexpr float MAX_TEXEL_ALIGNMENT = 1.0f;

// A failed Direct3D call at start-up: the result's text as the error, with the statement.
[[noreturn]] void fatalResult(HRESULT result, const char* statement, int line) {
  ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                      ErrorManager::getDXErrorString(result).c_str(), statement, "QovGraphics::QovGraphics",
                      "QovGraphics", line);
}

[[noreturn]] void fatalMessage(const char* message, int line) {
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", message, "QovGraphics::QovGraphics",
                      "QovGraphics", line);
}

template <class T, class Get, class Set>
void readKey(const char* key, T& member, T defaultValue, Get get, Set set) {
  // The default stands when there is no configuration. Otherwise an absent key is first stored
  // with its default, so the configuration lists it from then on.
  member = defaultValue;
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (!config) return;
  if (!config->hasKey(kSection, key)) (config->*set)(kSection, key, defaultValue);
  member = static_cast<T>((config->*get)(kSection, key));
}

void readBool(const char* key, bool& member, bool defaultValue) {
  readKey(key, member, defaultValue, &MemoryIniFile::getBool, &MemoryIniFile::setBool);
}
void readInt(const char* key, int& member, int defaultValue) {
  readKey(key, member, defaultValue, &MemoryIniFile::getInt, &MemoryIniFile::setInt);
}
// Within [low, high] (MemoryIniFile::getDoubleInRange).
void readFloat(const char* key, float& member, float defaultValue, float low, float high) {
  member = defaultValue;
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (!config) return;
  if (!config->hasKey(kSection, key)) config->setDouble(kSection, key, defaultValue);
  member = static_cast<float>(config->getDoubleInRange(kSection, key, low, high, defaultValue));
}

}  // namespace

QovGraphics::QovGraphics() {
  qovLog("QovGraphics::QovGraphics", "Starting...");
  readConfiguration();
  aspectRatio = static_cast<float>(viewHeight) / static_cast<float>(viewWidth);
  // A display without OpenGL is the player's to change, not an error of the game: told in one line.
  if (const std::string problem = openGLProblem(qov ? static_cast<HWND>(qov->hWindowHandle) : nullptr);
      !problem.empty())
    endOnDisplayProblem(problem);

  dxD3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!dxD3D)
    fatalMessage("Could not create DirectX object. Make sure you have DirectX 8.0 (or later) installed.", __LINE__);
  D3DDEVTYPE deviceType = bUseReferenceDevice ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
  if (FAILED(dxD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, deviceType, &caps)))
    fatalMessage("Cannot find Direct3D hardware acceleration on your primary display device.", __LINE__);
  dumpAdapterInfo();
  dumpCaps();

  // Needs both the player's setting and the hardware's support; the result chooses hardware or
  // software vertex processing in CreateDevice.
  bAllowTL = bUseHardwareTL && (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  qovLog("QovGraphics::QovGraphics", "%s",
         bAllowTL ? "Using hardware T&L." : "Hardware T&L is not available (or disabled).");

  D3DDISPLAYMODE desktopMode;
  HRESULT result = dxD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);
  if (FAILED(result)) fatalResult(result, "dxD3D->GetAdapterDisplayMode( D3DADAPTER_DEFAULT, &desktopMode )", __LINE__);
  qovLog("QovGraphics::QovGraphics", "Desktop resolution is %dx%d %s @ %d Hz.", desktopMode.Width,
         desktopMode.Height, D3DFORMAT2string(desktopMode.Format).c_str(), desktopMode.RefreshRate);
  // The desktop size and format and the work area must be known before
  // buildPresentationParameters, whose mode matching reads them.
  desktopWidth = static_cast<int>(desktopMode.Width);
  desktopHeight = static_cast<int>(desktopMode.Height);
  desktopFormat = desktopMode.Format;
  // A negative configured size stands for the desktop's own.
  if (screenWidth < 0) screenWidth = desktopWidth;
  if (screenHeight < 0) screenHeight = desktopHeight;
  if (!D3D8Display::workArea(&workArea)) workArea = {0, 0, desktopWidth, desktopHeight};

  buildPresentationParameters(d3dpp);
  result = dxD3D->CreateDevice(
      D3DADAPTER_DEFAULT, deviceType, qov ? static_cast<HWND>(qov->hWindowHandle) : nullptr,
      bAllowTL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &dxDevice);
  if (FAILED(result))
    fatalResult(result,
                "dxD3D->CreateDevice( D3DADAPTER_DEFAULT, bUseReferenceDevice?D3DDEVTYPE_REF:D3DDEVTYPE_HAL, "
                "qov->hWindowHandle, bAllowTL?D3DCREATE_HARDWARE_VERTEXPROCESSING:"
                "D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &dxDevice )",
                __LINE__);
  qovLog("QovGraphics::QovGraphics", "Available texture memory: %lu",
         static_cast<unsigned long>(dxDevice->GetAvailableTextureMem()));
  qovLog("QovGraphics::QovGraphics", "Texture memory figure from: %s", dxDevice->textureMemorySource);
  resetGammaRamp();
  // The device was just created with these parameters, so no Reset is needed, only the render
  // states and the window placement.
  restorePresentation(false);
  qovLog("QovGraphics::QovGraphics", "Started.");
}

QovGraphics::~QovGraphics() {
  // Runs before the switch to windowed mode below, which changes bFullScreen and may change the
  // screen size; saving afterwards would lose the player's choice.
  writeConfiguration();
  if (bFullScreen && dxDevice) {
    bFullScreen = false;
    restorePresentation(true);
  }
  if (dxDevice) dxDevice->Release();
  dxDevice = nullptr;
  if (dxD3D) dxD3D->Release();
  dxD3D = nullptr;
}

void QovGraphics::readConfiguration() {
  readInt("screenWidth", screenWidth, 800);
  readInt("screenHeight", screenHeight, 600);
  readFloat("texelAlignment.x", texelAlignment.x, 0.5f, -MAX_TEXEL_ALIGNMENT, MAX_TEXEL_ALIGNMENT);
  readFloat("texelAlignment.y", texelAlignment.y, -0.5f, -MAX_TEXEL_ALIGNMENT, MAX_TEXEL_ALIGNMENT);
  readFloat("texelAlignment.z", texelAlignment.z, 0.0f, -MAX_TEXEL_ALIGNMENT, MAX_TEXEL_ALIGNMENT);
  readBool("bFullScreen", bFullScreen, true);
  readBool("bBilinearFilter", bBilinearFilter, true);
  readBool("bUseReferenceDevice", bUseReferenceDevice, false);
  readBool("bUseHardwareTL", bUseHardwareTL, true);
  readBool("bUseVSync", bUseVSync, false);
  readBool("bEnableFontCache", bEnableFontCache, true);
  readBool("bBrokenAlphaOp", bBrokenAlphaOp, false);
  readBool("bTFACTORSupport", bTFACTORSupport, false);
  readBool("bSimulate256x256TextureHW", bSimulate256x256TextureHW, true);
}

void QovGraphics::writeConfiguration() {
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (!config) return;
  config->setInt(kSection, "screenWidth", screenWidth);
  config->setInt(kSection, "screenHeight", screenHeight);
  config->setBool(kSection, "bFullScreen", bFullScreen);
  config->setBool(kSection, "bBilinearFilter", bBilinearFilter);
  config->setBool(kSection, "bUseVSync", bUseVSync);
  // While an alignment from before the display test is held, that one is saved, so values still
  // being tried do not reach the configuration.
  const Alignment& kept = alignmentBeforeTest ? *alignmentBeforeTest : texelAlignment;
  config->setDouble(kSection, "texelAlignment.x", kept.x);
  config->setDouble(kSection, "texelAlignment.y", kept.y);
  config->setDouble(kSection, "texelAlignment.z", kept.z);
}

void QovGraphics::clear(D3DCOLOR color) { dxDevice->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0); }

void QovGraphics::setGlobalRenderState() {
  D3DXMATRIX projection;
  // The view is 2 units wide at distance 1, a 90 degree horizontal field: at depth z, x from -z to
  // z is visible.
  D3DXMatrixPerspectiveLH(&projection, 2.0f, 2.0f * aspectRatio, 1.0f, 1048576.0f);
  dxDevice->SetTransform(D3DTS_PROJECTION, &projection);
  dxDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  dxDevice->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  dxDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dxDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dxDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dxDevice->SetRenderState(D3DRS_ALPHAREF, 0);
  dxDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // With a reference of 0, pixels whose final alpha is 0 are dropped before blending.
  dxDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  dxDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Capture takes colour from the second argument alone while alpha still multiplies in the
  // texture. Where that argument is the white texture factor, blending over black leaves the alpha
  // as a grey level: half coverage gives about 128.
  if (bAlphaCapture) {
    dxDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dxDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  } else {
    dxDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  }
  // One choice serves colour and alpha, so both are multiplied by the same source.
  DWORD secondArgument = bTFACTORSupport ? D3DTA_TFACTOR : D3DTA_DIFFUSE;
  dxDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dxDevice->SetTextureStageState(0, D3DTSS_COLORARG2, secondArgument);
  dxDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dxDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dxDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, secondArgument);
  dxDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  dxDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  DWORD filter = bBilinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  dxDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
  dxDevice->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
  dxDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, filter);
  DWORD passes = 0;
  // The result is only logged; a failed validation does not stop the setup.
  HRESULT result = dxDevice->ValidateDevice(&passes);
  qovLog("QovGraphics::setGlobalRenderState", "Device validation: %s (%s, %d passes required).",
         SUCCEEDED(result) ? "PASSED" : "FAILED", ErrorManager::getDXErrorString(result).c_str(),
         static_cast<int>(passes));
  // In Direct3D 8 a vertex format code is set through SetVertexShader; it must describe the layout
  // of the vertices that are drawn.
  dxDevice->SetVertexShader(D3DFVF_QOVVERTEX);
}

void QovGraphics::flip() {
  HRESULT result = dxDevice->Present(nullptr, nullptr, nullptr, nullptr);
  // A failed Present is logged and the frame is lost; nothing is retried here.
  if (result != D3D_OK)
    qovLog("QovGraphics::flip", "Present failed with code %s.", ErrorManager::getDXErrorString(result).c_str());
}

bool QovGraphics::restorePresentation(bool bReset) {
  if (bReset) {
    buildPresentationParameters(d3dpp);
    HRESULT result = dxDevice->Reset(&d3dpp);
    qovLog("QovGraphics::restorePresentation", "dxDevice->Reset() returned %s.",
           ErrorManager::getDXErrorString(result).c_str());
    // Returning here leaves render states and window untouched, as a device that failed to reset
    // cannot be used for drawing.
    if (FAILED(result)) return false;
  }
  // Reset puts the device's states back to their defaults, so they are set again each time.
  setGlobalRenderState();
  applyWindowPlacement();
  return true;
}

void QovGraphics::changePresentationParameters(int width, int height, bool bNewFullScreen, bool bNewBilinearFilter,
                                               bool bNewUseVSync) {
  bBilinearFilter = bNewBilinearFilter;
  bool bRestart = bNewUseVSync != bUseVSync;
  bUseVSync = bNewUseVSync;
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  // Matching comes before the comparison, so a request that resolves to the current mode causes no
  // restart: 700 x 500 windowed becomes 640 x 480 where the work area has room.
  calcClosestMatchParameters(&format, &bNewFullScreen, &width, &height);
  bRestart |= bNewFullScreen != bFullScreen || width != screenWidth || height != screenHeight;
  bFullScreen = bNewFullScreen;
  screenWidth = width;
  screenHeight = height;
  if (bRestart) {
    qovLog("QovGraphics::changePresentationParameters", "Restarting to apply configuration.");
    // Nothing is reset in this method: it stores the new values and raises the flag. Without a
    // restart, the new filter takes effect at once through setGlobalRenderState.
    if (qov) qov->bPresentationChanged = true;
  } else {
    setGlobalRenderState();
  }
}

namespace {

const char* fullScreenText(bool bFullScreen) { return bFullScreen ? "fullscreen" : "windowed"; }

// Full screen: the largest mode that fits the request, else the narrowest mode.
void matchFullScreenMode(IDirect3D8* d3d, UINT count, int* width, int* height) {
  D3DDISPLAYMODE mode, narrowest = {0, 0, 0, D3DFMT_UNKNOWN};
  UINT bestWidth = 0, bestHeight = 0;
  bool bHaveNarrowest = false;
  for (UINT i = 0; i < count; i++) {
    if (FAILED(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) continue;
    // The strict comparison keeps the first of several equally narrow modes. This one is the
    // fallback when each mode exceeds the request.
    if (!bHaveNarrowest || mode.Width < narrowest.Width) {
      narrowest = mode;
      bHaveNarrowest = true;
    }
    // A mode replaces the best so far only if neither side is smaller: with a request of 1024 x
    // 768, 1024 x 480 does not displace 800 x 600.
    if (static_cast<int>(mode.Width) <= *width && static_cast<int>(mode.Height) <= *height &&
        mode.Width >= bestWidth && mode.Height >= bestHeight) {
      bestWidth = mode.Width;
      bestHeight = mode.Height;
    }
  }
  *width = static_cast<int>(bestWidth ? bestWidth : narrowest.Width);
  *height = static_cast<int>(bestWidth ? bestHeight : narrowest.Height);
}

}  // namespace

// The four pointers carry the request in and the matched mode out, so callers that pass members
// have them overwritten.
void QovGraphics::calcClosestMatchParameters(D3DFORMAT* format, bool* pbFullScreen, int* width, int* height) {
  const char* method = "QovGraphics::calcClosestMatchParameters";
  qovLog(method, "Requested mode %dx%d, %s %s (%dbpp).", *width, *height, fullScreenText(*pbFullScreen),
         D3DFORMAT2string(*format).c_str(), D3DFORMAT2bits(*format));
  UINT count = dxD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  // The requested format is tried first, then 32-bit formats before 16-bit ones.
  const D3DFORMAT candidates[] = {*format, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
  D3DFORMAT found = D3DFMT_UNKNOWN;
  bool bFound = false;
  for (D3DFORMAT candidate : candidates) {
    qovLog(method, "Checking for video mode %s.", D3DFORMAT2string(candidate).c_str());
    D3DDISPLAYMODE mode;
    for (UINT i = 0; i < count && !bFound; i++)
      bFound = SUCCEEDED(dxD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode)) && mode.Format == candidate;
    if (bFound) {
      qovLog(method, "Found.");
      found = candidate;
      break;
    }
  }
  bool bWindowed = !*pbFullScreen;
  // With no usable format the mode falls back to windowed even if full screen was asked for, and
  // the caller's flag is changed to match.
  if (!bFound || found == D3DFMT_UNKNOWN) {
    qovLog(method, "No suitable format found, trying windowed.");
    bWindowed = true;
  }
  if (!bWindowed) {
    matchFullScreenMode(dxD3D, count, width, height);
  } else {
    // A window shares the desktop's display mode, so the format found above is replaced by the
    // desktop's.
    found = desktopFormat;
    qovLog(method, "Running windowed, forcing desktop video mode %s.", D3DFORMAT2string(found).c_str());
    const int sizes[][2] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {desktopWidth, desktopHeight}};
    int k = 0;
    // Picks the last size whose width fits the request; the requested height is not considered. A
    // width of 900 gives 800 x 600, and one below 320 still gives 320 x 240.
    for (int i = 0; i < 6; i++)
      if (sizes[i][0] <= *width) k = i;
    // The chosen size steps down until it is narrower than this area and more than 10 rows lower.
    // A 1024 x 768 request in a 1024 x 738 area becomes 800 x 600; 320 x 240 is accepted without a
    // test.
    int areaWidth = workArea.right - workArea.left, areaHeight = workArea.bottom - workArea.top;
    qovLog(method, "Limiting resolution to %dx%d, (%d,%d)-(%d,%d).", areaWidth, areaHeight, workArea.left,
           workArea.top, workArea.right, workArea.bottom);
    while (k > 0 && !(sizes[k][0] < areaWidth && sizes[k][1] < areaHeight - 10)) k--;
    *width = sizes[k][0];
    *height = sizes[k][1];
  }
  *format = found;
  *pbFullScreen = !bWindowed;
  qovLog(method, "Best mode found %dx%d, %s %s (%dbpp).", *width, *height, fullScreenText(*pbFullScreen),
         D3DFORMAT2string(found).c_str(), D3DFORMAT2bits(found));
}

void QovGraphics::buildPresentationParameters(D3DPRESENT_PARAMETERS& parameters) {
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  // Writes the matched mode back into the members, so later code and the saved configuration see
  // the mode in use, not the one requested.
  calcClosestMatchParameters(&format, &bFullScreen, &screenWidth, &screenHeight);
  parameters = {};
  parameters.BackBufferWidth = static_cast<UINT>(screenWidth);
  parameters.BackBufferHeight = static_cast<UINT>(screenHeight);
  parameters.BackBufferFormat = format;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = bFullScreen ? FALSE : TRUE;
  // Direct3D 8 accepts only the default interval, 0, for a window, so bUseVSync takes effect in
  // full screen alone.
  parameters.FullScreen_PresentationInterval =
      bFullScreen ? (bUseVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE) : 0;
  bitsPerPixel = D3DFORMAT2bits(format);
}

void QovGraphics::applyWindowPlacement() {
  HWND window = qov ? static_cast<HWND>(qov->hWindowHandle) : nullptr;
  RECT client = {0, 0, screenWidth, screenHeight};
  if (!bFullScreen) {
    // Half of the space left over goes before the window: an 800 pixel window in a 1280 pixel area
    // starts at 240.
    client.left = ((workArea.right - workArea.left) - screenWidth) / 2;
    client.top = ((workArea.bottom - workArea.top) - screenHeight) / 2;
    client.right = client.left + screenWidth;
    client.bottom = client.top + screenHeight;
  }
  D3D8Display::placeWindow(window, bFullScreen, client);
}

void QovGraphics::resetGammaRamp() {
  // Gamma ramps apply to full-screen devices, so a window leaves the desktop's ramp alone.
  if (!bFullScreen) return;
  D3DGAMMARAMP ramp;
  // A straight ramp over the 16-bit range: entry 128 is 32768 and entry 255 is 65280.
  for (int i = 0; i < 256; i++) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 256);
  dxDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

void QovGraphics::resetWorldTransform() {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  dxDevice->SetTransform(D3DTS_WORLD, &identity);
}

// Returns an image on every path and the caller must delete it; on failure it is still black, and
// pOk is how a caller can tell.
MemoryImageFile* QovGraphics::grabBackBuffer(bool* pOk) {
  if (pOk) *pOk = false;
  auto* image = new MemoryImageFile(screenWidth, screenHeight);  // opaque black until written
  IDirect3DSurface8* backBuffer = nullptr;
  if (FAILED(dxDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return image;
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(dxDevice->CreateImageSurface(screenWidth, screenHeight, D3DFMT_A8R8G8B8, &surface))) {
    backBuffer->Release();
    return image;
  }
  // Copies into a lockable surface and converts to 32 bits on the way, since the back buffer may
  // have a 16-bit format.
  HRESULT result =
      D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, backBuffer, nullptr, nullptr, D3DX_FILTER_NONE, 0);
  backBuffer->Release();
  D3DLOCKED_RECT locked;
  // A failed copy is tested first, so the surface is locked only when it holds the picture.
  if (FAILED(result) || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    surface->Release();
    return image;
  }
  // Rows are copied one at a time because the surface's pitch may be larger than width * 4.
  for (int y = 0; y < screenHeight; y++)
    std::memcpy(&image->pixel(0, y), static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                static_cast<size_t>(screenWidth) * 4);
  surface->UnlockRect();
  surface->Release();
  if (pOk) *pOk = true;
  return image;
}

void QovGraphics::applyCoverageAlpha(MemoryImageFile* image, MemoryImageFile* coverage) {
  size_t count = static_cast<size_t>(image->width) * image->height;
  for (size_t i = 0; i < count; i++) {
    UColor& pixel = image->pImageData[i];
    // The coverage picture is grey, so red stands for alpha. Both images must have the same size,
    // as one index walks them together.
    uint8_t a = coverage->pImageData[i].getR();
    pixel.setA(a);
    // Alpha 0 would divide by zero, and at 255 there is nothing to undo.
    if (a == 0 || a == 255) continue;
    // Undoes the multiplication by alpha from blending over black: a = 128 with a channel of 64
    // gives 127. The cap at 255 catches channels brighter than their alpha allows.
    float scale = 1.0f / (a / 255.0f);
    auto undo = [scale](uint8_t c) { return static_cast<uint32_t>(std::min(255.0f, c * scale)); };
    pixel.setR(undo(pixel.getR()));
    pixel.setG(undo(pixel.getG()));
    pixel.setB(undo(pixel.getB()));
  }
}

void QovGraphics::saveScreenshot(std::string fileName, Context* root) {
  if (!dxD3D || !dxDevice) return;
  // Taken before the capture pass overwrites the back buffer. With D3DSWAPEFFECT_DISCARD its
  // contents are undefined after Present, so this has to run between drawing and flip.
  MemoryImageFile* image = grabBackBuffer(nullptr);
  if (fileName.find(".tga") != std::string::npos) {
    bAlphaCapture = true;
    setGlobalRenderState();
    // Black marks what nothing covers, so those pixels end with alpha 0; with a null root that is
    // the whole image.
    dxDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dxDevice->BeginScene();
    if (root) root->frameRender();
    dxDevice->EndScene();
    // The flag is cleared before the states are set again; otherwise the following frames would be
    // drawn with the capture colours.
    bAlphaCapture = false;
    setGlobalRenderState();
    MemoryImageFile* coverage = grabBackBuffer(nullptr);
    applyCoverageAlpha(image, coverage);
    delete coverage;
    image->saveTGA(fileName);
  } else if (fileName.find(".bmp") != std::string::npos) {
    image->saveBMP(fileName);
  } else if (fileName.find(".jpg") != std::string::npos) {
    image->saveJPG(fileName, 60);
  }
  delete image;
}
