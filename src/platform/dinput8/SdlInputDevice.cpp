#include "platform/dinput8/SdlInputDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/dinput8/DikScancodes.h"
#include "platform/dinput8/KeyboardLayout.h"
#include "platform/dinput8/TypedText.h"
#include "platform/win32/Win32WindowSDL.h"

bool SdlInputDevice::bFailJoystickProperties = false;

namespace {
constexpr LONG kWheelDelta = 120;  // one wheel notch, as the mouse reports it
constexpr BYTE kDown = 0x80;

LONG clampToLong(int64_t value) {
  return LONG(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
}  // namespace

SdlInputDevice::SdlInputDevice(Kind kind, SDL_Joystick* joystick) : kind(kind), joystick(joystick) {
  observerId = addSdlEventObserver([this](const SDL_Event& event) { onEvent(event); });
  if (kind == KEYBOARD) TypedText::reset();
  // The click that gives the window the focus is a click in it too (SDL drops it otherwise).
  if (kind == MOUSE) SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  for (int button = 0; joystick && button < 32 && button < SDL_JoystickNumButtons(joystick); ++button)
    joyButtons[button] = SDL_JoystickGetButton(joystick, button) != 0;
}

SdlInputDevice::~SdlInputDevice() {
  removeSdlEventObserver(observerId);
  if (bAcquired) Unacquire();
  if (joystick) SDL_JoystickClose(joystick);
}

ULONG SdlInputDevice::Release() {
  delete this;
  return 0;
}

HRESULT SdlInputDevice::SetCooperativeLevel(void* newWindow, DWORD flags) {
  window = static_cast<HWND>(newWindow);
  cooperation = flags;
  motionWatch.reset();
  if (kind == MOUSE && window && SDL_WasInit(SDL_INIT_VIDEO))
    motionWatch = std::make_unique<AbsoluteMotionWatch>(sdlWindowOf(window));
  return DI_OK;
}

HRESULT SdlInputDevice::SetDataFormat(const DIDATAFORMAT* newFormat) {
  const DIDATAFORMAT* expected = kind == KEYBOARD ? &c_dfDIKeyboard : kind == MOUSE ? &c_dfDIMouse : &c_dfDIJoystick;
  if (newFormat != expected) return DIERR_INVALIDPARAM;
  format = newFormat;
  return DI_OK;
}

HRESULT SdlInputDevice::SetProperty(DIPROPID property, const DIPROPHEADER* header) {
  if (kind != JOYSTICK || !header || header->dwHow != DIPH_BYOFFSET) return DIERR_UNSUPPORTED;
  if (bFailJoystickProperties) return DIERR_UNSUPPORTED;
  if (header->dwObj != DIJOFS_X && header->dwObj != DIJOFS_Y) return DIERR_INVALIDPARAM;
  Axis& axis = axes[header->dwObj == DIJOFS_X ? 0 : 1];
  if (property == DIPROP_RANGE) {
    auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    axis.min = range->lMin;
    axis.max = range->lMax;
    return DI_OK;
  }
  if (property == DIPROP_DEADZONE) {
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    if (value > 10000) return DIERR_INVALIDPARAM;
    axis.deadZone = value;
    return DI_OK;
  }
  return DIERR_UNSUPPORTED;
}

HRESULT SdlInputDevice::Acquire() {
  if (!format) return DIERR_INVALIDPARAM;
  if ((cooperation & DISCL_FOREGROUND) && !bFocused) return DIERR_OTHERAPPHASPRIO;
  if (joystick && !SDL_JoystickGetAttached(joystick)) return DIERR_UNPLUGGED;
  if (!bAcquired) holdPointer(true);
  // Taken (back) with the system pointer in the window: the pointer starts where that one stands,
  // whatever moved it while it was not held (the mouse given back, the window in the background).
  if (!bAcquired && kind == MOUSE && bSeenInside) placePointer(seenX, seenY);
  bAcquired = true;
  bLostByFocus = false;
  return DI_OK;
}

HRESULT SdlInputDevice::Unacquire() {
  if (bAcquired) holdPointer(false);
  bAcquired = false;
  std::memset(motion, 0, sizeof(motion));
  pointer.bMoved = pointer.bOutside = pointer.bPlaced = FALSE;
  bPlaceKnown = bWarpPending = false;
  return DI_OK;
}

HRESULT SdlInputDevice::Poll() {
  if (joystick) SDL_JoystickUpdate();
  if (!bAcquired) return bLostByFocus ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  return DI_OK;
}

HRESULT SdlInputDevice::GetObjectInfo(DIDEVICEOBJECTINSTANCEA* info, DWORD object, DWORD how) {
  if (!info || how != DIPH_BYOFFSET) return DIERR_INVALIDPARAM;
  if (kind != KEYBOARD) return DIERR_UNSUPPORTED;
  const SDL_Scancode scancode = object < 256 ? scancodeFromDik(uint8_t(object)) : SDL_SCANCODE_UNKNOWN;
  if (scancode == SDL_SCANCODE_UNKNOWN) return DIERR_OBJECTNOTFOUND;
  *info = DIDEVICEOBJECTINSTANCEA{};
  info->dwSize = sizeof(*info);
  info->dwOfs = object;
  const std::string name = keyCapName(scancode, TypedText::codePage());
  std::strncpy(info->tszName, name.c_str(), sizeof(info->tszName) - 1);
  return DI_OK;
}

HRESULT SdlInputDevice::GetDeviceState(DWORD size, void* data) {
  if (!format || !data || size != format->dwDataSize) return DIERR_INVALIDPARAM;
  if (!bAcquired) return bLostByFocus ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  if (joystick && !SDL_JoystickGetAttached(joystick)) return DIERR_UNPLUGGED;
  switch (kind) {
    case KEYBOARD: readKeyboard(data); break;
    case MOUSE: readMouse(data); break;
    case JOYSTICK: readJoystick(data); break;
  }
  return DI_OK;
}

void SdlInputDevice::onEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: onWindowEvent(event.window); break;
    case SDL_KEYDOWN: onKey(event.key, true); break;
    case SDL_KEYUP: onKey(event.key, false); break;
    case SDL_KEYMAPCHANGED:
      if (kind == KEYBOARD) noteKeyboardLayoutChanged();
      break;
    case SDL_TEXTINPUT:
      if (kind == KEYBOARD && bFocused) TypedText::onText(event.text.text);
      break;
    case SDL_MOUSEMOTION: onMouseMotion(event.motion); break;
    case SDL_MOUSEWHEEL:
      if (kind == MOUSE && bAcquired)
        motion[2] += int64_t(event.wheel.y) * kWheelDelta * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
      break;
    case SDL_MOUSEBUTTONDOWN: onMouseButton(event.button, true); break;
    case SDL_MOUSEBUTTONUP: onMouseButton(event.button, false); break;
    case SDL_JOYBUTTONDOWN: onJoystickButton(event.jbutton, true); break;
    case SDL_JOYBUTTONUP: onJoystickButton(event.jbutton, false); break;
    default: break;
  }
}

void SdlInputDevice::onWindowEvent(const SDL_WindowEvent& event) {
  if (!isOwnWindow(event.windowID)) return;
  if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED) bFocused = true;
  if (event.event == SDL_WINDOWEVENT_LEAVE || event.event == SDL_WINDOWEVENT_ENTER)
    pointer.bOutside = event.event == SDL_WINDOWEVENT_LEAVE;
  if (event.event == SDL_WINDOWEVENT_LEAVE) bSeenInside = false;
  if (event.event == SDL_WINDOWEVENT_ENTER) bEntering = true;
  if (event.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
  bFocused = false;
  forgetState();
  if ((cooperation & DISCL_FOREGROUND) && bAcquired) {
    Unacquire();
    bLostByFocus = true;
  }
}

// Auto-repeats hold the key down and type again, but are no new presses.
void SdlInputDevice::onKey(const SDL_KeyboardEvent& event, bool down) {
  if (kind != KEYBOARD || !bFocused) return;
  const uint8_t dik = dikFromScancode(event.keysym.scancode);
  if (!dik) return;
  if (down) TypedText::onKeyDown(dik);
  keys[dik] = down;
  if (down && !event.repeat) {
    keyLatch.press(dik);
    TypedText::onKeyPress();
  }
}

// Motion comes as places in the window. A place a device put the pointer at (a tablet, a remote
// desktop) is kept as such and replaces the steps before it; otherwise the steps are taken
// between the places the device knows, so that where the device placed the pointer itself is no
// step of the player's. The motion that comes with the pointer entering the window is a place:
// where it came from is not known (the window system reports it from where the pointer was last
// seen, or from the corner before any).
void SdlInputDevice::onMouseMotion(const SDL_MouseMotionEvent& event) {
  if (kind != MOUSE) return;
  bool bPlaced = motionWatch && motionWatch->wasPlaced(event);
  if (!isOwnWindow(event.windowID)) return;
  bPlaced = bPlaced || bEntering;
  bEntering = false;
  notePointerInWindow(event.x, event.y);
  if (!bAcquired) return;
  if (bWarpPending && event.x == warpX && event.y == warpY) bPlaced = bWarpPending = false;
  if (bPlaced) {
    placePointer(event.x, event.y);
    return;
  }
  motion[0] += bPlaceKnown ? int64_t(event.x) - pointer.x : event.xrel;
  motion[1] += bPlaceKnown ? int64_t(event.y) - pointer.y : event.yrel;
  pointer.x = event.x;
  pointer.y = event.y;
  pointer.bMoved = TRUE;
  pointer.bOutside = FALSE;
  bPlaceKnown = true;
}

// The pointer stands at (x, y) of the window, wherever it was: the steps before are dropped.
void SdlInputDevice::placePointer(LONG x, LONG y) {
  motion[0] = motion[1] = 0;
  pointer.placedX = pointer.x = x;
  pointer.placedY = pointer.y = y;
  pointer.bPlaced = pointer.bMoved = TRUE;
  pointer.bOutside = FALSE;
  bPlaceKnown = true;
}

void SdlInputDevice::notePointerInWindow(LONG x, LONG y) {
  seenX = x;
  seenY = y;
  bSeenInside = true;
}

// A press in the window counts before its focus does (the click that gives it the focus), and so
// does the release of a button pressed there: the focus may come only after the click.
void SdlInputDevice::onMouseButton(const SDL_MouseButtonEvent& event, bool down) {
  if (kind != MOUSE) return;
  int index = event.button == SDL_BUTTON_LEFT     ? 0
              : event.button == SDL_BUTTON_RIGHT  ? 1
              : event.button == SDL_BUTTON_MIDDLE ? 2
              : event.button == SDL_BUTTON_X1     ? 3
                                                  : -1;
  if (index < 0) return;
  const bool bInOwnWindow = window && isOwnWindow(event.windowID);
  if (!bFocused && !(bInOwnWindow && (down || buttons[index]))) return;
  if (bInOwnWindow) notePointerInWindow(event.x, event.y);
  buttons[index] = down;
  if (down) buttonLatch.press(size_t(index));
}

// The buttons are followed in the background too (a button held while focus returns reads as
// held); only presses made while the window has focus are kept for the next read.
void SdlInputDevice::onJoystickButton(const SDL_JoyButtonEvent& event, bool down) {
  if (kind != JOYSTICK || event.which != SDL_JoystickInstanceID(joystick) || event.button >= 32) return;
  joyButtons[event.button] = down;
  if (down && bFocused) joyButtonLatch.press(event.button);
}

// Without a window of its own (or one SDL does not know) every window's focus counts.
bool SdlInputDevice::isOwnWindow(Uint32 windowId) const {
  SDL_Window* own = window ? sdlWindowOf(window) : nullptr;
  return !own || SDL_GetWindowID(own) == windowId;
}

// Keys and buttons released while another window has focus are never seen: start afresh.
void SdlInputDevice::forgetState() {
  std::memset(keys, 0, sizeof(keys));
  std::memset(buttons, 0, sizeof(buttons));
  std::memset(motion, 0, sizeof(motion));
  pointer = DIPOINTERSTATE{};
  bPlaceKnown = bWarpPending = bEntering = false;
  keyLatch.clear();
  buttonLatch.clear();
  joyButtonLatch.clear();
}

bool SdlInputDevice::holdsPointer() const {
  return kind == MOUSE && (cooperation & DISCL_EXCLUSIVE) && SDL_WasInit(SDL_INIT_VIDEO);
}

// A held pointer is hidden (the game draws its own) and kept inside the window when confined.
void SdlInputDevice::holdPointer(bool on) const {
  if (!holdsPointer()) return;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  if (SDL_Window* sdl = window ? sdlWindowOf(window) : nullptr)
    SDL_SetWindowGrab(sdl, on && bConfined ? SDL_TRUE : SDL_FALSE);
}

HRESULT SdlInputDevice::GetPointerState(DIPOINTERSTATE* state) {
  if (kind != MOUSE) return DIERR_UNSUPPORTED;
  if (!state) return DIERR_INVALIDPARAM;
  if (!bAcquired) return bLostByFocus ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  *state = pointer;
  pointer.bMoved = pointer.bPlaced = FALSE;
  return DI_OK;
}

HRESULT SdlInputDevice::SetPointerPosition(LONG x, LONG y) {
  if (kind != MOUSE) return DIERR_UNSUPPORTED;
  if (!bAcquired) return bLostByFocus ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  SDL_Window* sdl = window ? sdlWindowOf(window) : nullptr;
  if (!sdl || !SDL_WasInit(SDL_INIT_VIDEO)) return DIERR_UNSUPPORTED;
  pointer.x = warpX = x;
  pointer.y = warpY = y;
  bPlaceKnown = bWarpPending = true;
  SDL_WarpMouseInWindow(sdl, int(x), int(y));
  return DI_OK;
}

HRESULT SdlInputDevice::SetPointerConfined(BOOL bConfine) {
  if (kind != MOUSE) return DIERR_UNSUPPORTED;
  if (bConfined == (bConfine != FALSE)) return DI_OK;
  bConfined = bConfine != FALSE;
  if (bAcquired) holdPointer(true);
  return DI_OK;
}

void SdlInputDevice::readKeyboard(void* data) {
  auto* state = static_cast<BYTE*>(data);
  for (size_t key = 0; key < 256; ++key) state[key] = keyLatch.read(key, keys[key]) ? kDown : 0;
}

// Movement accumulates between reads, as the device reports it in immediate mode.
void SdlInputDevice::readMouse(void* data) {
  DIMOUSESTATE state{};
  state.lX = clampToLong(motion[0]);
  state.lY = clampToLong(motion[1]);
  state.lZ = clampToLong(motion[2]);
  for (size_t button = 0; button < 4; ++button)
    state.rgbButtons[button] = buttonLatch.read(button, buttons[button]) ? kDown : 0;
  std::memset(motion, 0, sizeof(motion));
  std::memcpy(data, &state, sizeof(state));
}

void SdlInputDevice::readJoystick(void* data) {
  DIJOYSTATE state{};
  state.lX = scaleAxis(axes[0], 0);
  state.lY = scaleAxis(axes[1], 1);
  for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFFu;
  for (size_t button = 0; button < 32; ++button)
    state.rgbButtons[button] = joyButtonLatch.read(button, joyButtons[button]) ? kDown : 0;
  std::memcpy(data, &state, sizeof(state));
}

// The axis in the device's range; inside the dead zone it reads the centre, beyond it the rest
// of the travel spreads over the half range (never rounding back to the centre).
LONG SdlInputDevice::scaleAxis(const Axis& axis, int sdlAxis) const {
  double centre = (double(axis.min) + double(axis.max)) / 2.0;
  if (sdlAxis >= SDL_JoystickNumAxes(joystick)) return LONG(std::floor(centre));
  double value = std::fmax(-1.0, SDL_JoystickGetAxis(joystick, sdlAxis) / 32767.0);
  double deadZone = axis.deadZone / 10000.0;
  double magnitude = std::fabs(value);
  if (magnitude <= deadZone) return LONG(std::floor(centre));
  double travel = deadZone < 1.0 ? (magnitude - deadZone) / (1.0 - deadZone) : 1.0;
  double offset = std::fmax(1.0, std::round(travel * (double(axis.max) - double(axis.min)) / 2.0));
  return LONG(std::floor(centre) + (value < 0 ? -offset : offset));
}
