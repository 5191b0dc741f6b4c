#pragma once
// A button holding a web address: a click stores it as the application's exit URL and ends the
// program, which opens the address after shutdown (nothing when the url is empty).
#include <string>

#include "frontend/MenuItemButton.h"

class MenuItemWebLink : public MenuItemButton {
public:
  MenuItemWebLink(float x, float y, float z, std::string caption, std::string hint);
  ~MenuItemWebLink() override;

  void onClick() override;

  std::string url;
};
