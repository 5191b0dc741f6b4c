#pragma once
// The engine's input service: key states of this poll and the one before, and the pointer.
// Stand-in: reads no device yet (keys stay up, the pointer moves only through resetMouse and
// setMouseAcquired); the keyboard, mouse and joystick devices replace it.
#include <cstdint>

#include "engine/Vec3.h"

class QovInput {
public:
  enum { KEY_COUNT = 312 };
  enum { KEY_F9 = 0x43, KEY_F10 = 0x44, KEY_F11 = 0x57, KEY_LSHIFT = 0x2A, KEY_RSHIFT = 0x36 };

  QovInput();
  virtual ~QovInput();
  QovInput(const QovInput&) = delete;
  QovInput& operator=(const QovInput&) = delete;

  // Pointer to the screen centre, bounds to the logical display.
  void resetMouse();
  // One poll per ticked frame: the current state becomes the previous one.
  void update();
  void setMouseAcquired(bool acquire, float x, float y, float z);
  // The key went down this frame (down now, up at the poll before).
  static bool isKeyHit(int key, const QovInput* input);
  // Stand-in: no keyboard layout yet, every key yields 0.
  static int key2ascii(int key);

  bool isKeyDown(int key) const { return key >= 0 && key < KEY_COUNT && (keys[key] & 0x80); }

  uint8_t keys[KEY_COUNT] = {};
  uint8_t prevKeys[KEY_COUNT] = {};
  Vec3 mouse;
  float mouseMinX = 0.0f, mouseMinY = 0.0f, mouseMaxX = 0.0f, mouseMaxY = 0.0f;
  bool bMouseAcquired = false;
};
