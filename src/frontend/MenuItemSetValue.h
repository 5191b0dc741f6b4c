#pragma once
// A radio button (width 50, caption right of it): a click writes `value` into the target, and the
// selection glyph shows while the target holds that value, whoever set it.
#include <cstdint>
#include <string>

#include "frontend/MenuItemButton.h"

class MenuItemSetValue : public MenuItemButton {
public:
  MenuItemSetValue(float x, float y, float z, std::string caption, std::string hint, int32_t* target, int32_t value);
  ~MenuItemSetValue() override;

  void onClick() override;
  void render() override;

  int32_t* target;
  int32_t value;
};
