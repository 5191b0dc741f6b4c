#pragma once
// A check box (width 50) that shows and flips the caller's bool on each press over it.
#include <string>

#include "frontend/MenuItem.h"

class MenuItemCheckbox : public MenuItem {
public:
  static constexpr int WIDTH = 50;

  // The target must outlive the item.
  MenuItemCheckbox(float x, float y, float z, std::string caption, std::string hint, bool* target);
  ~MenuItemCheckbox() override;

  void tick(double t, double dt) override;
  void render() override;

  bool* target;
};
