// The Direct3D object: one adapter (SDL display 0), its modes, identifier and capabilities.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8caps.h"

namespace {

struct GLInfo {
  bool bValid = false;
  std::string vendor, renderer, version;
  // This default stands when no GL context could be made; the strings are then empty.
  int maxTextureSize = 2048;
};

// Vendor, renderer and limits of the GL driver, from a short-lived hidden context (once).
const GLInfo& glInfo() {
  static GLInfo info;
  static bool bProbed = false;
  // The probe counts as done only once video has started, so a failed video start is tried again
  // on the next call. A failed window or context is not: later calls return the defaults.
  if (bProbed || !D3D8Display::initVideo()) return info;
  bProbed = true;
  // Creating a context makes it current, so the caller's window and context are remembered here
  // and put back at the end. Without that, a device already drawing would lose its current
  // context.
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return info;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    auto text = [](GLenum name) {
      const GLubyte* value = glGetString(name);
      // glGetString can return null, from which a std::string must not be built. The text is
      // copied because the driver owns it and the context is deleted below.
      return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.version = text(GL_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    info.bValid = true;
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
  return info;
}

// The target must be a full identifier array of 512 chars. Longer text is cut to 511 characters
// and is still terminated.
void copyText(char* target, const std::string& text) {
  std::snprintf(target, MAX_DEVICE_IDENTIFIER_STRING, "%s", text.c_str());
}

}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  // The caller must pass the version constant of d3d8.h, and video must start, or it gets null.
  // The object returned carries one reference, which the caller gives up with Release.
  if (sdkVersion != D3D_SDK_VERSION || !D3D8Display::initVideo()) return nullptr;
  return new IDirect3D8();
}

HRESULT IDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) {
  if (adapter != D3DADAPTER_DEFAULT || !identifier) return D3DERR_INVALIDCALL;
  const GLInfo& info = glInfo();
  *identifier = {};
  const char* driver = SDL_GetCurrentVideoDriver();
  copyText(identifier->Driver, std::string("SDL ") + (driver ? driver : "none") + " / OpenGL " + info.version);
  copyText(identifier->Description, info.vendor + " " + info.renderer);
  int major = 0, minor = 0;
  // Only the leading numbers are read: "2.1 Mesa" gives 2 and 1. With an empty version string both
  // stay 0.
  std::sscanf(info.version.c_str(), "%d.%d", &major, &minor);
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  // GL 4.6 with SDL 2.28.5 packs as 4, 6, 2, 2805 from the highest word down. SDL's minor and
  // patch numbers are bytes, so the last part is at most 25755 and cannot spill into its
  // neighbour.
  identifier->DriverVersion = (static_cast<uint64_t>(major) << 48) | (static_cast<uint64_t>(minor) << 32) |
                              (static_cast<uint64_t>(sdl.major) << 16) | (sdl.minor * 100u + sdl.patch);
  return D3D_OK;
}

UINT IDirect3D8::GetAdapterModeCount(UINT adapter) {
  return adapter == D3DADAPTER_DEFAULT ? static_cast<UINT>(D3D8Display::adapterModes().size()) : 0;
}

HRESULT IDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  std::vector<D3DDISPLAYMODE> modes = D3D8Display::adapterModes();
  // Valid indices run from 0 to one below GetAdapterModeCount, which counts the same list.
  if (adapter != D3DADAPTER_DEFAULT || !displayMode || mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
  *displayMode = D3D8Display::desktopMode();
  return D3D_OK;
}

// Fills the record from zero, so a capability not set below reads as absent. Apart from the device
// type and the texture size limits, the figures are constants; a change to what the device can
// draw has to be matched here by hand.
HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
  if (type == D3DDEVTYPE_SW) return D3DERR_NOTAVAILABLE;
  const GLInfo& info = glInfo();
  *caps = {};
  caps->DeviceType = type;
  caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA;
  // Only these two intervals are offered; the constants for two, three and four are left out.
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps->DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                  D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                  D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
  caps->PrimitiveMiscCaps = D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLNONE;
  caps->RasterCaps = D3DPRASTERCAPS_COLORPERSPECTIVE;
  caps->AlphaCmpCaps = D3DPCMPCAPS_ALWAYS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_GREATER | D3DPCMPCAPS_GREATEREQUAL |
                       D3DPCMPCAPS_LESS | D3DPCMPCAPS_LESSEQUAL | D3DPCMPCAPS_NEVER | D3DPCMPCAPS_NOTEQUAL;
  // Source and destination share one list, which covers all ten D3DBLEND factors.
  caps->SrcBlendCaps = caps->DestBlendCaps =
      D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_INVDESTCOLOR |
      D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA |
      D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_ZERO;
  caps->ShadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_COLORGOURAUDRGB;
  caps->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                            D3DPTFILTERCAPS_MINFPOINT;
  // D3DTADDRESS_BORDER exists as a constant but is not offered here.
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRROR |
                             D3DPTADDRESSCAPS_WRAP;
  caps->LineCaps = D3DLINECAPS_ALPHACMP | D3DLINECAPS_BLEND | D3DLINECAPS_TEXTURE;
  // The driver's own limit, or 2048 when the probe got no context.
  caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<DWORD>(info.maxTextureSize);
  caps->MaxTextureRepeat = 8192;
  caps->MaxTextureAspectRatio = static_cast<DWORD>(info.maxTextureSize);
  caps->MaxAnisotropy = 1;
  caps->MaxVertexW = 1e10f;
  caps->GuardBandLeft = caps->GuardBandTop = -8192.0f;
  caps->GuardBandRight = caps->GuardBandBottom = 8192.0f;
  caps->FVFCaps = 1;
  // These are the four operations of D3DTEXTUREOP; a new one there needs its bit here too.
  caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_SELECTARG1 |
                        D3DTEXOPCAPS_SELECTARG2;
  caps->MaxTextureBlendStages = caps->MaxSimultaneousTextures = 1;
  caps->MaxPointSize = 1.0f;
  caps->MaxPrimitiveCount = 0xFFFFF;
  caps->MaxVertexIndex = 0xFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
  return D3D_OK;
}

// Builds the device and hands it over only if it came up. Bad arguments return before *device is
// written, whereas a failed start sets it to null.
HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
  if (adapter != D3DADAPTER_DEFAULT || !parameters || !device || type == D3DDEVTYPE_SW) return D3DERR_INVALIDCALL;
  auto* created = new IDirect3DDevice8(focusWindow, *parameters);
  // A constructor has no result to return, so success is asked for afterwards.
  if (!created->isReady()) {
    // The new device holds a single reference, so this Release destroys it. On success that same
    // reference passes to the caller.
    created->Release();
    *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
  *device = created;
  return D3D_OK;
}
