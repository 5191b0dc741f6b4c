#include "input/QovInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "input/LayoutKeyNames.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/dinput8/TypedText.h"
#include "platform/dinput8/WinUserInput.h"

QOV_IMPLEMENT_CLASS(QovInput, void, "QovInput");

namespace {

const char* const kSection = "QovInput";
const char* const kConstructor = "QovInput::QovInput";
// The range of a held key's repeat times (seconds).
constexpr double MIN_REPEAT_SECONDS = 0.01, MAX_REPEAT_SECONDS = 5.0;
constexpr uint8_t kDown = 0x80;

// A failed device call at start-up is fatal, reported with the call's text.
void checkResult(HRESULT result, const char* statement, const char* function, int line) {
  if (FAILED(result))
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                        ErrorManager::getDXErrorString(result).c_str(), statement, function,
                        extractFileName(__FILE__).c_str(), line);
}
#define QOV_DI_CHECK(function, statement) checkResult((statement), #statement, function, __LINE__)

// A missing key is written with its default, then read back.
bool configBool(const char* key, bool value) {
  MemoryIniFile* config = qov->config;
  if (!config) return value;
  if (!config->hasKey(kSection, key)) config->setBool(kSection, key, value);
  return config->getBool(kSection, key);
}

// Within [low, high] (MemoryIniFile::getDoubleInRange).
double configDouble(const char* key, double value, double low, double high) {
  MemoryIniFile* config = qov->config;
  if (!config) return value;
  if (!config->hasKey(kSection, key)) config->setDouble(kSection, key, value);
  return config->getDoubleInRange(kSection, key, low, high, value);
}

// Logical screen and display sizes of the graphics object (800 x 600 before it exists).
struct ScreenSizes {
  float width = 800.0f, height = 600.0f, screenWidth = 800.0f, screenHeight = 600.0f;
};

ScreenSizes screenSizes() {
  ScreenSizes sizes;
  if (const QovGraphics* graphics = qov->pQovGraphics) {
    sizes.width = float(graphics->viewWidth);
    sizes.height = float(graphics->viewHeight);
    sizes.screenWidth = float(std::max(1, graphics->screenWidth));
    sizes.screenHeight = float(std::max(1, graphics->screenHeight));
  }
  return sizes;
}

bool isDown(uint8_t state) { return (state & kDown) != 0; }

// The fonts the game has loaded.
std::vector<const FontQuad*> loadedFonts() {
  std::vector<const FontQuad*> fonts;
  if (!qov->resourceManager) return fonts;
  for (const auto& [name, resource] : qov->resourceManager->byName)
    if (resource->getClass()->isDerivedFrom(&FontQuad::classRecord)) fonts.push_back(static_cast<FontQuad*>(resource));
  return fonts;
}

// Between the window's pixels (y down) and the pointer's logical screen (y up): the picture's
// rectangle in the window and the logical screen's size. Every mapping of the pointer to the
// window and back goes through here.
struct WindowMapping {
  float left, top, width, height;
  float viewWidth, viewHeight;

  Vec3 pointerAt(float x, float y) const {
    return Vec3((x - left) * viewWidth / width, (top + height - y) * viewHeight / height, 0.0f);
  }
  Vec3 stepOf(float dx, float dy) const { return Vec3(dx * viewWidth / width, -dy * viewHeight / height, 0.0f); }
  float windowX(float x) const { return left + x * width / viewWidth; }
  float windowY(float y) const { return top + height - y * height / viewHeight; }
};

// The picture's rectangle in the window (between black bars when the window is of another
// aspect); the display size of the graphics object when there is no window.
WindowMapping windowMapping() {
  const ScreenSizes sizes = screenSizes();
  const RECT picture = D3D8Display::pictureInWindow(static_cast<HWND>(qov->hWindowHandle));
  if (picture.right <= picture.left || picture.bottom <= picture.top)
    return {0.0f, 0.0f, sizes.screenWidth, sizes.screenHeight, sizes.width, sizes.height};
  return {float(picture.left), float(picture.top), float(picture.right - picture.left),
          float(picture.bottom - picture.top), sizes.width, sizes.height};
}

DWORD absoluteMouseCoordinate(float position, int screenSize) {
  return DWORD(std::clamp(std::trunc(position * 65535.0f / float(std::max(1, screenSize))), 0.0f, 65535.0f));
}

}  // namespace

QovInput::QovInput() {
  qovLog(kConstructor, "Starting...");
  double joystickDeadZone = 0.2;
  readConfiguration(joystickDeadZone);
  QOV_DI_CHECK(kConstructor, DirectInput8Create(qov->hAppInstance, DIRECTINPUT_VERSION, IID_IDirectInput8, (LPVOID*)&dxInput, NULL));
  if (bTrackKeyboard) openKeyboard();
  if (bTrackMouse) openMouse();
  if (bTrackJoystick) openJoystick(joystickDeadZone);
  qovLog(kConstructor, "Started.");
}

QovInput::~QovInput() {
  if (!dxInput) return;
  for (IDirectInputDevice8** device : {&keyboardDevice, &mouseDevice, &joystickDevice}) {
    if (!*device) continue;
    (*device)->Unacquire();
    (*device)->Release();
    *device = nullptr;
  }
  dxInput->Release();
  dxInput = nullptr;
}

void QovInput::readConfiguration(double& joystickDeadZone) {
  bTrackKeyboard = configBool("bTrackKeyboard", true);
  bTrackMouse = configBool("bTrackMouse", true);
  bTrackJoystick = configBool("bTrackJoystick", true);
  bSwapMouseButtons = configBool("bSwapMouseButtons", false);
  joystickDeadZone = configDouble("joystickDeadZone", 0.2, 0.0, 1.0);  // a share of the axis
  repeatRate = configDouble("repeatRate", 0.1, MIN_REPEAT_SECONDS, MAX_REPEAT_SECONDS);
  repeatDelay = configDouble("repeatDelay", 0.25, 0.0, MAX_REPEAT_SECONDS);
}

void QovInput::openKeyboard() {
  qovLog(kConstructor, "Grabbing keyboard.");
  QOV_DI_CHECK(kConstructor, dxInput->CreateDevice(GUID_SysKeyboard, &keyboardDevice, NULL));
  QOV_DI_CHECK(kConstructor, keyboardDevice->SetCooperativeLevel(qov->hWindowHandle, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE));
  QOV_DI_CHECK(kConstructor, keyboardDevice->SetDataFormat(&c_dfDIKeyboard));
}

void QovInput::openMouse() {
  qovLog(kConstructor, "Grabbing mouse.");
  QOV_DI_CHECK(kConstructor, dxInput->CreateDevice(GUID_SysMouse, &mouseDevice, NULL));
  QOV_DI_CHECK(kConstructor, mouseDevice->SetCooperativeLevel(qov->hWindowHandle, DISCL_FOREGROUND | DISCL_EXCLUSIVE ));
  QOV_DI_CHECK(kConstructor, mouseDevice->SetDataFormat(&c_dfDIMouse));
}

void QovInput::openJoystick(double joystickDeadZone) {
  QOV_DI_CHECK(kConstructor, dxInput->EnumDevices(DI8DEVCLASS_GAMECTRL, QovInput::enumerateCallback, this, DIEDFL_ATTACHEDONLY));
  if (!joystickDevice) {
    qovLog(kConstructor, "Did not find any joysticks.");
    return;
  }
  qovLog(kConstructor, "Grabbing joystick.");
  QOV_DI_CHECK(kConstructor, joystickDevice->SetCooperativeLevel(qov->hWindowHandle, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE));
  QOV_DI_CHECK(kConstructor, joystickDevice->SetDataFormat(&c_dfDIJoystick));
  if (setJoystickProperties(joystickDeadZone)) return;
  qovLog(kConstructor, "Joystick initialization failed. Removing joystick...");
  joystickDevice->Release();
  joystickDevice = nullptr;
}

// Range -1000..1000 and the dead zone on both axes; all four are tried.
bool QovInput::setJoystickProperties(double joystickDeadZone) {
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET}, -1000, 1000};
  DIPROPDWORD deadZone{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_BYOFFSET},
                       DWORD(std::clamp(joystickDeadZone, 0.0, 1.0) * 10000)};
  struct Step {
    DIPROPID property;
    DIPROPHEADER* header;
    DWORD offset;
    const char* failure;
  };
  const Step steps[] = {{DIPROP_RANGE, &range.diph, DIJOFS_X, "Error: Can't set range X."},
                        {DIPROP_RANGE, &range.diph, DIJOFS_Y, "Error: Can't set range Y."},
                        {DIPROP_DEADZONE, &deadZone.diph, DIJOFS_X, "Error: Can't set deadzone X."},
                        {DIPROP_DEADZONE, &deadZone.diph, DIJOFS_Y, "Error: Can't set deadzone Y."}};
  bool ok = true;
  for (const Step& step : steps) {
    step.header->dwObj = step.offset;
    if (SUCCEEDED(joystickDevice->SetProperty(step.property, step.header))) continue;
    qovLog(kConstructor, "%s", step.failure);
    ok = false;
  }
  return ok;
}

// The first attached controller is taken. One that cannot be opened (unplugged meanwhile) is
// skipped with a warning instead of ending the program.
BOOL QovInput::enumerateCallback(const DIDEVICEINSTANCEA* devInstance, void* context) {
  auto* u = static_cast<QovInput*>(context);
  HRESULT result = u->dxInput->CreateDevice( devInstance->guidInstance, &u->joystickDevice, NULL );
  if (FAILED(result)) {
    qovLog("QovInput::enumerateCallback", "WARNING: Can't open joystick %s: %s", devInstance->tszInstanceName,
           ErrorManager::getDXErrorString(result).c_str());
    u->joystickDevice = nullptr;
    return DIENUM_CONTINUE;
  }
  qovLog("QovInput::enumerateCallback", "Using joystick: %s (%s)", devInstance->tszInstanceName,
         devInstance->tszProductName);
  return DIENUM_STOP;
}

void QovInput::resetMouse() {
  ScreenSizes sizes = screenSizes();
  int width = int(sizes.width), height = int(sizes.height);
  pointer = Vec3(float(width / 2), float(height / 2), 0.0f);
  pointerMin[0] = pointerMin[1] = 0.0f;
  pointerMax[0] = float(width);
  pointerMax[1] = float(height);
}

// The whole key table becomes the previous one every frame, whatever is tracked, so that
// joystick edges are found without the keyboard too.
void QovInput::update() {
  if (bLanguageKeyNames && keyboardDevice && GetKeyboardLayout(0) != keyboardLayout) applyLayoutKeyNames();
  updateRepeatTimer();
  std::memcpy(prevKeys, keys, sizeof(keys));
  if (bTrackKeyboard) readKeyboard();
  typedCount = TypedText::takeQueued(typed, TYPED_CAPACITY);
  if (!bTrackKeyboard) typedCount = 0;
  if (bTrackMouse && bMouseAcquired) readMouse();
  if (bTrackJoystick && joystickDevice) readJoystick();
}

void QovInput::nameKeysByLayout() {
  std::copy(keyNames, keyNames + LayoutKeyNames::KEYBOARD_KEYS, languageKeyNames);
  bLanguageKeyNames = true;
  applyLayoutKeyNames();
}

// A character that one of the loaded fonts cannot draw is not a name.
void QovInput::applyLayoutKeyNames() {
  keyboardLayout = GetKeyboardLayout(0);
  const std::vector<const FontQuad*> fonts = loadedFonts();
  const auto drawable = [&fonts](uint8_t cap) {
    return std::all_of(fonts.begin(), fonts.end(), [cap](const FontQuad* font) { return font->draws(cap); });
  };
  for (int k = 1; k < LayoutKeyNames::KEYBOARD_KEYS; ++k) {
    DIDEVICEOBJECTINSTANCEA key{};
    key.dwSize = sizeof(key);
    const bool bNamed = keyboardDevice && SUCCEEDED(keyboardDevice->GetObjectInfo(&key, DWORD(k), DIPH_BYOFFSET)) &&
                        key.tszName[0] && !key.tszName[1];
    const auto cap = bNamed ? uint8_t(key.tszName[0]) : uint8_t(0);
    keyNames[k] = LayoutKeyNames::name(k, cap, languageKeyNames, cap && drawable(cap));
  }
}

void QovInput::updateRepeatTimer() {
  if (repeatTimer <= 0) repeatTimer = repeatRate;
  double dt = qov->timer.last - qov->timer.prev;
  if (!qov->bDebugLocked) {
    if (isKeyDown(KEY_F11))
      dt *= 5;
    else if (isKeyDown(KEY_F10))
      dt /= 10;
  }
  repeatTimer -= dt;
}

void QovInput::readKeyboard() {
  if (FAILED(keyboardDevice->GetDeviceState(256, keys))) keyboardDevice->Acquire();
  computeModifiers();
}

void QovInput::computeModifiers() {
  bool shift = isKeyDown(KEY_LSHIFT) || isKeyDown(KEY_RSHIFT);
  bool ctrl = isKeyDown(KEY_LCONTROL) || isKeyDown(KEY_RCONTROL);
  bool alt = isKeyDown(KEY_LALT) || isKeyDown(KEY_RALT);
  if (ctrl && alt)
    modifiers = MOD_CTRL_ALT;
  else if (ctrl && shift)
    modifiers = MOD_CTRL_SHIFT;
  else if (alt && shift)
    modifiers = MOD_ALT_SHIFT;
  else
    modifiers = shift ? MOD_SHIFT : ctrl ? MOD_CTRL : alt ? MOD_ALT : MOD_NONE;
}

// A failed read keeps the buttons but gives no movement (the last movement is not repeated).
// A screen that gives the mouse back at the edge lets the system pointer leave the window;
// others keep it inside.
void QovInput::readMouse() {
  prevMouseState = mouseState;
  mouseDevice->SetPointerConfined(isWindowed() && bReleaseMouseAtEdge ? FALSE : TRUE);
  DIPOINTERSTATE placed{};
  if (SUCCEEDED(mouseDevice->GetDeviceState(sizeof(DIMOUSESTATE), &mouseState))) {
    if (bSwapMouseButtons) std::swap(mouseState.rgbButtons[0], mouseState.rgbButtons[1]);
    if (FAILED(mouseDevice->GetPointerState(&placed))) placed = DIPOINTERSTATE{};
  } else {
    mouseDevice->Acquire();
    mouseState.lX = mouseState.lY = mouseState.lZ = 0;
  }
  movePointer(placed);
}

// Relative motion moves the pointer by the mouse speed; a place a device put the pointer at
// (tablets, touch, remote desktops) puts it there at any speed. At the speed of 1 the pointer
// stands where the system pointer stands; at other speeds the system pointer is placed where the
// pointer went.
void QovInput::movePointer(const DIPOINTERSTATE& placed) {
  const float speed = float(mouseSpeed) * float(qov->hardwareMouseScaling);
  const WindowMapping mapping = windowMapping();
  const Vec3 before = pointer;
  // Moved by the game itself (a screen placing it, a click taking the mouse back): the system
  // pointer goes there too.
  const bool bMovedByGame = before.x != followed.x || before.y != followed.y;
  const Vec3 step = mapping.stepOf(float(mouseState.lX), float(mouseState.lY));
  pointerDelta = Vec3(step.x * speed, step.y * speed, float(mouseState.lZ) * speed);
  const Vec3 start = placed.bPlaced ? mapping.pointerAt(float(placed.placedX), float(placed.placedY)) : before;
  pointer = Vec3(start.x, start.y, before.z) + pointerDelta;
  const bool bFollows = placed.bMoved && speed == 1.0f;
  if (bFollows) {
    const Vec3 at = mapping.pointerAt(float(placed.x), float(placed.y));
    pointer.x = at.x;
    pointer.y = at.y;
  }
  if (bFollows || placed.bPlaced) pointerDelta = pointer - before;
  bool bOutside = placed.bOutside || pointer.x < pointerMin[0] || pointer.x > pointerMax[0] ||
                  pointer.y < pointerMin[1] || pointer.y > pointerMax[1];
  if (isWindowed() && bReleaseMouseAtEdge && bOutside) setMouseAcquired(false, 0.0f, 0.0f, 0.0f);
  pointer.x = std::clamp(pointer.x, pointerMin[0], pointerMax[0]);
  pointer.y = std::clamp(pointer.y, pointerMin[1], pointerMax[1]);
  // Not where the system pointer stands already: the placement's own motion would place it again,
  // frame after frame, and such a placement arriving after a device's jump would undo the jump.
  const LONG windowX = LONG(mapping.windowX(pointer.x)), windowY = LONG(mapping.windowY(pointer.y));
  const bool bThere = placed.bMoved && placed.x == windowX && placed.y == windowY;
  if (((placed.bMoved && !bFollows) || (bMovedByGame && !placed.bMoved)) && bMouseAcquired && !bThere)
    mouseDevice->SetPointerPosition(windowX, windowY);
  followed = pointer;
}

bool QovInput::isWindowed() { return !qov->pQovGraphics || !qov->pQovGraphics->bFullScreen; }

// Held from the start (the first read acquires the mouse) until the game gives it back or the
// window goes to the background.
bool QovInput::isPointerHeld() const {
  return !mouseDevice || (bMouseAcquired && mouseDevice->Poll() != DIERR_INPUTLOST);
}

// An unplugged joystick reads as centred with no button down, so no key stays held.
void QovInput::readJoystick() {
  prevJoyState = joyState;
  joystickDevice->Poll();
  HRESULT result = joystickDevice->GetDeviceState(sizeof(DIJOYSTATE), &joyState);
  if (FAILED(result)) {
    joystickDevice->Acquire();
    if (result == DIERR_UNPLUGGED) joyState = DIJOYSTATE{};
  }
  keys[KEY_JOY_UP] = joyState.lY < 0 ? kDown : 0;
  keys[KEY_JOY_DOWN] = joyState.lY > 0 ? kDown : 0;
  keys[KEY_JOY_LEFT] = joyState.lX < 0 ? kDown : 0;
  keys[KEY_JOY_RIGHT] = joyState.lX > 0 ? kDown : 0;
  std::memcpy(keys + KEY_JOY_BUTTON0, joyState.rgbButtons, sizeof(joyState.rgbButtons));
}

bool QovInput::isKeyHit(int k) const { return isDown(keys[k]) && !isDown(prevKeys[k]); }

int QovInput::getKeyHit() const {
  for (int k = 0; k < KEY_COUNT; ++k)
    if (isKeyHit(k)) return k;
  return 0;
}

int QovInput::getKeyHitRepeat() {
  if (int k = getKeyHit()) {
    repeatKey = k;
    repeatTimer = repeatDelay;
    return k;
  }
  return isKeyDown(repeatKey) && repeatTimer <= 0 ? repeatKey : 0;
}

bool QovInput::isMouseButtonHit() const {
  for (int i = 0; i < 4; ++i)
    if (isDown(mouseState.rgbButtons[i]) && !isDown(prevMouseState.rgbButtons[i])) return true;
  return false;
}

char QovInput::key2ascii(int k) const {
  if (k <= 0 || k >= 256) return 0;
  UINT virtualKey = MapVirtualKeyA(UINT(k), MAPVK_VSC_TO_VK);
  BYTE state[256] = {};
  if (isKeyDown(KEY_LSHIFT) || isKeyDown(KEY_RSHIFT)) state[VK_SHIFT] = 0xFF;
  WORD character = 0;
  return ToAscii(virtualKey, UINT(k), state, &character, 0) > 0 ? char(character & 0xFF) : 0;
}

bool QovInput::isTextQueued() { return TypedText::deliversText(); }

uint64_t QovInput::keyPresses() { return TypedText::keyPresses(); }

void QovInput::setMouseAcquired(bool acquire, float x, float y, float z) {
  if (!mouseDevice) return;
  if (acquire && !bMouseAcquired) {
    mouseDevice->Acquire();
    bMouseAcquired = true;
    pointerDelta = Vec3();
    if (x == 0.0f && y == 0.0f && z == 0.0f) return;
    const Vec3 at = windowMapping().pointerAt(x, y);
    pointer = Vec3(std::trunc(at.x), std::trunc(at.y), 0.0f);
  } else if (!acquire && bMouseAcquired) {
    mouseDevice->Unacquire();
    bMouseAcquired = false;
    pointerDelta = Vec3();
    placeCursorAtPointer();
  }
}

// The system cursor goes to the pointer's place in the window (absolute 0..65535 coordinates): a
// stretched full-screen picture is mapped to the window's pixels.
void QovInput::placeCursorAtPointer() {
  RECT rect{};
  GetWindowRect(static_cast<HWND>(qov->hWindowHandle), &rect);
  const WindowMapping mapping = windowMapping();
  float x = float(rect.left + GetSystemMetrics(SM_CXFIXEDFRAME)) + mapping.windowX(pointer.x);
  float y = float(rect.top + GetSystemMetrics(SM_CYFIXEDFRAME)) + mapping.windowY(pointer.y);
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, absoluteMouseCoordinate(x, GetSystemMetrics(SM_CXSCREEN)),
              absoluteMouseCoordinate(y, GetSystemMetrics(SM_CYSCREEN)), 0, 0);
}
