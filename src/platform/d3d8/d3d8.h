#pragma once
// A Direct3D-8-shaped rendering device over OpenGL 2.1 (fixed function) in an SDL2 GL context.
// Only what the game calls: one adapter, managed textures with a system-memory copy, vertex
// buffers in system memory, stage-0 texture blending, back-buffer read-back and an emulated
// device loss. Draws are batched on the CPU until texture or state changes.
#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"

using HRESULT = int32_t;
using D3DCOLOR = uint32_t;
using LONG = int32_t;
using WORD = uint16_t;
using BYTE = uint8_t;

#ifndef QZ5_RECT_DEFINED
#define QZ5_RECT_DEFINED
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
#endif

constexpr HRESULT makeD3DResult(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = makeD3DResult(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = makeD3DResult(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = makeD3DResult(2075);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = makeD3DResult(2077);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = makeD3DResult(380);
constexpr HRESULT D3DERR_DEVICELOST = makeD3DResult(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = makeD3DResult(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = makeD3DResult(2154);
constexpr HRESULT D3DERR_INVALIDDEVICE = makeD3DResult(2155);
constexpr HRESULT D3DERR_INVALIDCALL = makeD3DResult(2156);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = makeD3DResult(2087);
constexpr HRESULT D3DERR_NOTFOUND = makeD3DResult(2150);
constexpr HRESULT D3DERR_MOREDATA = makeD3DResult(2151);

constexpr UINT D3D_SDK_VERSION = 120;
constexpr UINT D3DADAPTER_DEFAULT = 0;

enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20, D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22, D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24, D3DFMT_A1R5G5B5 = 25, D3DFMT_A4R4G4B4 = 26, D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28, D3DFMT_A8R3G3B2 = 29, D3DFMT_X4R4G4B4 = 30, D3DFMT_A2B10G10R10 = 31,
  D3DFMT_G16R16 = 34, D3DFMT_A8P8 = 40, D3DFMT_P8 = 41, D3DFMT_L8 = 50, D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52, D3DFMT_V8U8 = 60, D3DFMT_L6V5U5 = 61, D3DFMT_X8L8V8U8 = 62,
  D3DFMT_Q8W8V8U8 = 63, D3DFMT_V16U16 = 64, D3DFMT_W11V11U10 = 65, D3DFMT_A2W10V10U10 = 67,
  D3DFMT_UYVY = 0x59565955, D3DFMT_YUY2 = 0x32595559, D3DFMT_DXT1 = 0x31545844,
  D3DFMT_DXT2 = 0x32545844, D3DFMT_DXT3 = 0x33545844, D3DFMT_DXT4 = 0x34545844,
  D3DFMT_DXT5 = 0x35545844, D3DFMT_D16_LOCKABLE = 70, D3DFMT_D32 = 71, D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75, D3DFMT_D16 = 80, D3DFMT_D24X8 = 77, D3DFMT_D24X4S4 = 79,
  D3DFMT_VERTEXDATA = 100, D3DFMT_INDEX16 = 101, D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DPRIMITIVETYPE : uint32_t {
  D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
enum D3DTRANSFORMSTATETYPE : uint32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15, D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20, D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24, D3DRS_ALPHAFUNC = 25, D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27, D3DRS_FOGENABLE = 28, D3DRS_TEXTUREFACTOR = 60,
  D3DRS_LIGHTING = 137, D3DRS_COLORVERTEX = 141,
  D3DRS_COUNT = 256,
};
enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_ADDRESSU = 13, D3DTSS_ADDRESSV = 14,
  D3DTSS_MAGFILTER = 16, D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18,
  D3DTSS_COUNT = 32,
};
enum D3DTEXTUREOP : uint32_t {
  D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
};
constexpr DWORD D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3;
enum D3DTEXTUREADDRESS : uint32_t {
  D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4,
};
enum D3DTEXTUREFILTERTYPE : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10,
};
enum D3DCMPFUNC : uint32_t {
  D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DRESOURCETYPE : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VERTEXBUFFER = 6 };

constexpr DWORD D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2, D3DCLEAR_STENCIL = 0x4;
constexpr DWORD D3DFVF_XYZ = 0x002, D3DFVF_DIFFUSE = 0x040, D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DLOCK_READONLY = 0x10, D3DLOCK_NOOVERWRITE = 0x1000, D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20, D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1,
               D3DPRESENT_INTERVAL_TWO = 2, D3DPRESENT_INTERVAL_THREE = 4,
               D3DPRESENT_INTERVAL_FOUR = 8, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DSGR_NO_CALIBRATION = 0, D3DSGR_CALIBRATE = 1;

struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct D3DVECTOR {
  float x, y, z;
};

struct D3DDISPLAYMODE {
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth, BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT FullScreen_PresentationInterval;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  UINT Size;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  UINT Width, Height;
};

struct D3DLOCKED_RECT {
  int Pitch;
  void* pBits;
};

struct D3DGAMMARAMP {
  WORD red[256], green[256], blue[256];
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
};

constexpr int MAX_DEVICE_IDENTIFIER_STRING = 512;
struct D3DADAPTER_IDENTIFIER8 {
  char Driver[MAX_DEVICE_IDENTIFIER_STRING];
  char Description[MAX_DEVICE_IDENTIFIER_STRING];
  uint64_t DriverVersion;  // four 16-bit parts, product in the highest word
  DWORD VendorId, DeviceId, SubSysId, Revision;
  GUID DeviceIdentifier;
  DWORD WHQLLevel;
};

// The capability record, fields in the order of the original record.
struct D3DCAPS8 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps, PrimitiveMiscCaps,
      RasterCaps, ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps, ShadeCaps, TextureCaps,
      TextureFilterCaps, CubeTextureFilterCaps, VolumeTextureFilterCaps, TextureAddressCaps,
      VolumeTextureAddressCaps, LineCaps, MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent,
      MaxTextureRepeat, MaxTextureAspectRatio, MaxAnisotropy;
  float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
  DWORD StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures,
      VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices,
      MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  DWORD MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride, VertexShaderVersion,
      MaxVertexShaderConst, PixelShaderVersion;
  float MaxPixelShaderValue;
};

class IDirect3DDevice8;
class IDirect3DTexture8;
class D3DDeviceImpl;

// Reference counting as the original interfaces have it: Release deletes at zero.
class D3DUnknown {
public:
  virtual ~D3DUnknown() = default;
  UINT AddRef() { return ++refCount; }
  UINT Release();

protected:
  UINT refCount = 1;
};

// A surface: a level of a texture, a system-memory image, or the device's back buffer.
class IDirect3DSurface8 : public D3DUnknown {
public:
  HRESULT GetDesc(D3DSURFACE_DESC* desc);
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect();

  // Layer internals.
  enum Kind { IMAGE, TEXTURE_LEVEL, BACK_BUFFER };
  IDirect3DSurface8(Kind kind, IDirect3DDevice8* device, IDirect3DTexture8* texture, UINT width,
                    UINT height);
  ~IDirect3DSurface8() override;
  uint32_t* pixels();  // 32-bit A8R8G8B8 words, row-major, pitch width * 4; null for the back buffer
  Kind kind;
  IDirect3DDevice8* device;
  IDirect3DTexture8* texture;
  UINT width, height;
  std::vector<uint32_t> image;
};

class IDirect3DTexture8 : public D3DUnknown {
public:
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface);
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect(UINT level);
  DWORD GetLevelCount() { return 1; }

  // Layer internals: the system-memory copy (A8R8G8B8 words) and its GL name.
  IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height);
  ~IDirect3DTexture8() override;
  // The system copy is about to change in `area`: pending draws that use the texture are sent
  // first, and the area is uploaded before the next draw.
  void touch(const RECT& area);
  IDirect3DDevice8* device;
  UINT width, height;
  std::vector<uint32_t> texels;
  uint32_t glName = 0;
  bool bDirty = false;
  RECT dirty = {};
};

class IDirect3DVertexBuffer8 : public D3DUnknown {
public:
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT Unlock();

  explicit IDirect3DVertexBuffer8(UINT length) : data(length) {}
  std::vector<uint8_t> data;
};

class IDirect3DDevice8 : public D3DUnknown {
public:
  HRESULT TestCooperativeLevel();
  UINT GetAvailableTextureMem();
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
  HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion);
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp);
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture);
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer);
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface);
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                    IDirect3DSurface8* dest, const POINT* destPoints);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
  HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
  HRESULT ValidateDevice(DWORD* passes);
  HRESULT SetVertexShader(DWORD fvf);
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);

  // Test hook: while set, the device reports D3DERR_DEVICELOST; once cleared it reports
  // D3DERR_DEVICENOTRESET until the next Reset. Nothing else loses this device: its GL context
  // outlives focus changes and minimising, full screen too.
  static void forceDeviceLost(bool bLost);
  // Test hook: while set, draws and clears change no pixel: draws are collected, their states
  // and textures sent to GL as ever, but no GL draw or clear is made. For tests that draw for the
  // drawing code's sake: on a software renderer, the pixels are most of a frame's cost.
  static void discardPixels(bool bDiscard);

  // Layer internals.
  IDirect3DDevice8(HWND window, const D3DPRESENT_PARAMETERS& parameters);
  ~IDirect3DDevice8() override;
  bool isReady() const;
  // What the last GetAvailableTextureMem figure came from: the GL extension that reported it,
  // or "default" when the driver tells nothing (the figure is then 256 MiB).
  const char* textureMemorySource = "default";
  void readBackBuffer(uint32_t* pixels);  // width x height A8R8G8B8 words, row 0 at the top
  D3DDeviceImpl* impl;
};

class IDirect3D8 : public D3DUnknown {
public:
  UINT GetAdapterCount() { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier);
  UINT GetAdapterModeCount(UINT adapter);
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode);
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode);
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps);
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);
};

IDirect3D8* Direct3DCreate8(UINT sdkVersion);
