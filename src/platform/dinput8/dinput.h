#pragma once
// DirectInput 8 over SDL2: the system keyboard, the system mouse and attached joysticks, read as
// device-state snapshots (immediate mode).
// Keys and buttons are built from the SDL events the window layer's pump shows its observers
// (addSdlEventObserver), so they change only when messages are pumped; joystick axes are polled
// from SDL. Every press of a key or button between two reads is read as a press of its own
// (PressLatch). Foreground devices lose acquisition when their window loses focus: reads
// and Poll then fail with DIERR_INPUTLOST, and Acquire fails until focus returns.
#include <cstdint>

#include "platform/d3d8/d3d8.h"  // HRESULT, GUID, FAILED, RECT
#include "platform/win32/Win32Types.h"

using ULONG = uint32_t;
using LPVOID = void*;

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = HRESULT(0x80070005u);
constexpr HRESULT DIERR_NOTACQUIRED = HRESULT(0x8007000Cu);
constexpr HRESULT DIERR_INPUTLOST = HRESULT(0x8007001Eu);
constexpr HRESULT DIERR_INVALIDPARAM = HRESULT(0x80070057u);
constexpr HRESULT DIERR_DEVICENOTREG = HRESULT(0x80040154u);
constexpr HRESULT DIERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DIERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DIERR_UNPLUGGED = HRESULT(0x80040209u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = HRESULT(0x80070002u);

constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
using DIPROPID = int;
constexpr DIPROPID DIPROP_RANGE = 4;
constexpr DIPROPID DIPROP_DEADZONE = 5;

struct DIPROPHEADER {
  DWORD dwSize, dwHeaderSize, dwObj, dwHow;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin, lMax;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};

struct DIMOUSESTATE {
  LONG lX, lY, lZ;
  BYTE rgbButtons[4];
};

// Not DirectInput: where the system mouse's pointer stands, in client pixels of the device's
// window (y down). bMoved: it moved since the last GetPointerState; bOutside: it left the window
// (a pointer the device does not confine) and has not come back. bPlaced: since the last
// GetPointerState a device placed the pointer at (placedX, placedY) (a tablet, a touch screen, a
// remote desktop), and the mouse state's movement is what mice stepped after that.
struct DIPOINTERSTATE {
  LONG x, y;
  BOOL bMoved, bOutside;
  LONG placedX, placedY;
  BOOL bPlaced;
};

struct DIJOYSTATE {
  LONG lX, lY, lZ, lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;

// A data format names the snapshot a device fills; only the three standard ones exist.
struct DIDATAFORMAT {
  DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes indexed by DIK_ code
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};
// One key, axis or button of a device. The keyboard names a key (addressed by its DIK_ code with
// DIPH_BYOFFSET) as the active keyboard layout prints it, in the game's code page (TypedText):
// the character it types, upper case as on the key cap. Keys that type no character the code
// page has (Shift, F1, Space, dead keys) get an empty name: the game names those itself.
struct DIDEVICEOBJECTINSTANCEA {
  DWORD dwSize;
  DWORD dwOfs;
  char tszName[260];
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* ref);

extern const GUID IID_IDirectInput8;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

class IDirectInputDevice8 {
public:
  virtual HRESULT SetCooperativeLevel(void* window, DWORD flags) = 0;  // the HWND of the window
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  virtual HRESULT Poll() = 0;
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  virtual HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCEA* info, DWORD object, DWORD how) = 0;
  virtual ULONG Release() = 0;
  // Not DirectInput, the system mouse only (others: DIERR_UNSUPPORTED). While the device is
  // acquired exclusively it hides the system pointer and, unless told otherwise, confines it to
  // the window; it reports where the pointer stands and places it.
  virtual HRESULT GetPointerState(DIPOINTERSTATE* state) = 0;
  virtual HRESULT SetPointerPosition(LONG x, LONG y) = 0;
  virtual HRESULT SetPointerConfined(BOOL bConfined) = 0;

protected:
  virtual ~IDirectInputDevice8() = default;
};

class IDirectInput8 {
public:
  virtual HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** device, void* outer) = 0;
  virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags) = 0;
  virtual ULONG Release() = 0;

protected:
  virtual ~IDirectInput8() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, const GUID& iid, void** out, void* outer);

// Tests: makes the next SetProperty calls of joystick devices fail (true) or succeed again.
void failJoystickPropertiesForTests(bool fail);
