#pragma once
// A control's key binding: while the pointer is over the item, the lowest key code that goes
// down (keyboard, joystick or mouse button, 1 to 311, Escape excepted) becomes the item's code,
// and every other binding of the settings record that held that code is unbound.
#include <cstdint>
#include <string>

#include "frontend/MenuItem.h"

class HstRecord;

class MenuItemKeyBinding : public MenuItem {
public:
  static constexpr int KEY_ESCAPE = 1;
  static constexpr int KEY_MOUSE_BUTTON0 = 308;

  MenuItemKeyBinding(float x, float y, float z, std::string caption, std::string hint, int32_t* keyCode);
  ~MenuItemKeyBinding() override;

  void tick(double t, double dt) override;
  void renderValue(Vec3 position) override;

  // The lowest code 0 to 311 that went down in this input frame (mouse buttons 308 to 311 read
  // from the mouse state); 0 when none.
  static int findKeyHit();
  // Clears every binding of the record that holds the code (the thirteen binding fields).
  static void unbindEverywhere(HstRecord& record, int32_t code);

  int32_t* keyCode;
};
