#pragma once
// One DirectInput device over SDL2: the system keyboard, the system mouse or one joystick.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/dinput8/AbsoluteMotionWatch.h"
#include "platform/dinput8/PressLatch.h"
#include "platform/dinput8/dinput.h"

class SdlInputDevice : public IDirectInputDevice8 {
public:
  enum Kind { KEYBOARD, MOUSE, JOYSTICK };
  // A joystick device takes an opened SDL joystick and closes it on release.
  SdlInputDevice(Kind kind, SDL_Joystick* joystick);

  HRESULT SetCooperativeLevel(void* window, DWORD flags) override;
  HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
  HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override;
  HRESULT Acquire() override;
  HRESULT Unacquire() override;
  HRESULT Poll() override;
  HRESULT GetDeviceState(DWORD size, void* data) override;
  HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCEA* info, DWORD object, DWORD how) override;
  ULONG Release() override;
  HRESULT GetPointerState(DIPOINTERSTATE* state) override;
  HRESULT SetPointerPosition(LONG x, LONG y) override;
  HRESULT SetPointerConfined(BOOL bConfined) override;

  static bool bFailJoystickProperties;

private:
  ~SdlInputDevice() override;
  struct Axis {
    LONG min = 0, max = 65535;
    DWORD deadZone = 0;  // 0..10000 of the half range
  };

  void onEvent(const SDL_Event& event);
  void onWindowEvent(const SDL_WindowEvent& event);
  void onKey(const SDL_KeyboardEvent& event, bool down);
  void onMouseMotion(const SDL_MouseMotionEvent& event);
  void onMouseButton(const SDL_MouseButtonEvent& event, bool down);
  void onJoystickButton(const SDL_JoyButtonEvent& event, bool down);
  bool isOwnWindow(Uint32 windowId) const;
  void forgetState();
  void placePointer(LONG x, LONG y);
  void notePointerInWindow(LONG x, LONG y);
  bool holdsPointer() const;
  void holdPointer(bool on) const;
  void readKeyboard(void* data);
  void readMouse(void* data);
  void readJoystick(void* data);
  LONG scaleAxis(const Axis& axis, int sdlAxis) const;

  const Kind kind;
  SDL_Joystick* const joystick;
  int observerId = 0;
  HWND window = nullptr;
  DWORD cooperation = 0;
  const DIDATAFORMAT* format = nullptr;
  bool bAcquired = false;
  bool bFocused = true;
  bool bLostByFocus = false;
  // Keys and buttons held now, as their events left them.
  bool keys[256] = {};
  int64_t motion[3] = {};  // wide, so no burst of events can overflow it
  // The system pointer: where it stands (known since a motion or a placement while acquired) and
  // whether it moved since it was last reported.
  DIPOINTERSTATE pointer = {};
  bool bPlaceKnown = false;
  bool bEntering = false;  // the pointer entered the window; its next motion places it
  // Where the system pointer was last seen in the window, followed also while not acquired: an
  // acquisition places the pointer there. Not known while the pointer is outside.
  LONG seenX = 0, seenY = 0;
  bool bSeenInside = false;
  // Where the device last put the system pointer itself; its motion there is no placement.
  LONG warpX = 0, warpY = 0;
  bool bWarpPending = false;
  std::unique_ptr<AbsoluteMotionWatch> motionWatch;  // tells placements from steps (X11)
  bool bConfined = true;
  bool buttons[4] = {};
  bool joyButtons[32] = {};
  PressLatch<256> keyLatch;
  PressLatch<4> buttonLatch;
  PressLatch<32> joyButtonLatch;
  Axis axes[2];
};
