#pragma once
// The button that closes the top-most screen when clicked.
#include <string>

#include "frontend/MenuItemButton.h"

class MenuItemBack : public MenuItemButton {
public:
  MenuItemBack(float x, float y, float z, std::string caption, std::string hint);
  ~MenuItemBack() override;

  void onClick() override;
};
