#pragma once
// The engine's one input object: keyboard, mouse and the first joystick read once per frame
// into one table of 312 key indices, the mouse and joystick states, and a game pointer on the
// logical screen (y up, z the accumulated wheel). Also holds the key names: the language's,
// with the keyboard keys named as the player's keyboard layout prints them (LayoutKeyNames),
// following the layout while the game runs.
//
// Key indices: 1..255 keyboard scan codes (DIK_), 256..259 joystick up/down/left/right,
// 272..303 joystick buttons 0..31; 0, 260..271 and 304..311 are never down.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/RuntimeClass.h"
#include "engine/Vec3.h"
#include "platform/dinput8/WinUserInput.h"
#include "platform/dinput8/dinput.h"

class QovInput {
  QOV_DECLARE_ROOT_CLASS(QovInput)
public:
  enum { KEY_COUNT = 312 };
  enum {
    KEY_TAB = 0x0F, KEY_LCONTROL = 0x1D, KEY_LSHIFT = 0x2A, KEY_RSHIFT = 0x36, KEY_LALT = 0x38,
    KEY_F9 = 0x43, KEY_F10 = 0x44, KEY_F11 = 0x57, KEY_RCONTROL = 0x9D, KEY_RALT = 0xB8,
    KEY_JOY_UP = 256, KEY_JOY_DOWN = 257, KEY_JOY_LEFT = 258, KEY_JOY_RIGHT = 259, KEY_JOY_BUTTON0 = 272
  };
  // Modifier codes of `modifiers`.
  enum { MOD_NONE, MOD_SHIFT, MOD_CTRL, MOD_ALT, MOD_CTRL_ALT, MOD_CTRL_SHIFT, MOD_ALT_SHIFT };

  // Reads the configuration and opens the devices; acquires nothing.
  QovInput();
  virtual ~QovInput();
  QovInput(const QovInput&) = delete;
  QovInput& operator=(const QovInput&) = delete;

  // Pointer to the centre of the logical screen, bounds to its size.
  void resetMouse();
  // One read of every tracked device per ticked frame.
  void update();
  // The language part has just written keyNames: keeps its names of the keyboard keys and names
  // the keys after what the active keyboard layout prints on them.
  void nameKeysByLayout();
  // Key k went down this frame (down now, up in the previous frame); k in 0..311.
  bool isKeyHit(int k) const;
  static bool isKeyHit(int k, const QovInput* input) { return input && input->isKeyHit(k); }
  // Lowest key index with a down edge this frame; 0 when none.
  int getKeyHit() const;
  // Like getKeyHit, with the held key repeated after repeatDelay, then every repeatRate.
  int getKeyHitRepeat();
  // Any of the four mouse buttons went down this frame.
  bool isMouseButtonHit() const;
  // The character key k types with the current shift state; 0 when none.
  char key2ascii(int k) const;
  // The characters typed since the previous frame, in order and in the current code page:
  // every text event of the window system, with or without a key (dead keys, input methods),
  // and each press of Backspace (8) and Return (13).
  std::string_view typedText() const { return std::string_view(typed, size_t(typedCount)); }
  // Whether typed characters come as text events; then typedText holds everything typed.
  static bool isTextQueued();
  // How many keys went down anew so far (TypedText::keyPresses).
  static uint64_t keyPresses();
  // Takes the mouse for the game (pointer to the window position x, y unless all are 0) or
  // gives it back to the system with the cursor placed at the pointer.
  void setMouseAcquired(bool acquire, float x, float y, float z);
  // The game holds the mouse: the system pointer is hidden and the game draws its own. When it
  // does not (given back at the edge, the window in the background), only the system's is seen.
  bool isPointerHeld() const;
  static bool isPointerHeld(const QovInput* input) { return !input || input->isPointerHeld(); }
  static BOOL enumerateCallback(const DIDEVICEINSTANCEA* devInstance, void* context);

  bool isKeyDown(int k) const { return k >= 0 && k < KEY_COUNT && (keys[k] & 0x80); }

  IDirectInput8* dxInput = nullptr;
  IDirectInputDevice8* keyboardDevice = nullptr;
  IDirectInputDevice8* mouseDevice = nullptr;
  IDirectInputDevice8* joystickDevice = nullptr;
  int32_t modifiers = MOD_NONE;
  std::string keyNames[KEY_COUNT];
  float pointerMin[2] = {0.0f, 0.0f};
  float pointerMax[2] = {0.0f, 0.0f};
  double mouseSpeed = 1.0;
  Vec3 pointer;
  Vec3 pointerDelta;
  double repeatRate = 0.1;
  double repeatDelay = 0.25;
  bool bReleaseMouseAtEdge = false;
  bool bSwapMouseButtons = false;
  DIMOUSESTATE mouseState = {};
  DIMOUSESTATE prevMouseState = {};
  DIJOYSTATE joyState = {};
  DIJOYSTATE prevJoyState = {};
  bool bTrackKeyboard = true;
  bool bTrackMouse = true;
  bool bMouseAcquired = true;
  bool bTrackJoystick = true;
  uint8_t keys[KEY_COUNT] = {};
  uint8_t prevKeys[KEY_COUNT] = {};
  double repeatTimer = 0.0;
  int32_t repeatKey = 0;
  enum { TYPED_CAPACITY = 512 };
  char typed[TYPED_CAPACITY] = {};
  int32_t typedCount = 0;
  // The language's names of the keyboard keys, by position; empty until the language wrote them.
  std::string languageKeyNames[256];
  bool bLanguageKeyNames = false;
  HKL keyboardLayout = 0;  // the layout the key names follow

private:
  void applyLayoutKeyNames();
  void readConfiguration(double& joystickDeadZone);
  void openKeyboard();
  void openMouse();
  void openJoystick(double joystickDeadZone);
  bool setJoystickProperties(double joystickDeadZone);
  void updateRepeatTimer();
  void readKeyboard();
  void computeModifiers();
  void readMouse();
  void movePointer(const DIPOINTERSTATE& placed);
  static bool isWindowed();
  void readJoystick();
  void placeCursorAtPointer();

  Vec3 followed;  // the pointer as the last mouse read left it
};
