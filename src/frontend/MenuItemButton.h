#pragma once
// The push button: a MenuItem on the "gui-game-button" frame with a centred caption. A press over
// an enabled button clicks it, or first asks confirmQuestion on a message box and clicks on "yes".
#include <cstdint>
#include <string>

#include "frontend/MenuItem.h"

class MenuItemButton : public MenuItem {
public:
  MenuItemButton(float x, float y, float z, std::string caption, std::string hint);
  ~MenuItemButton() override;

  void tick(double t, double dt) override;

  std::string confirmQuestion;
  // -1 open or none, 0 yes, 1 no (written by the confirmation box).
  int32_t confirmAnswer = -1;

private:
  void askConfirmation();
};
