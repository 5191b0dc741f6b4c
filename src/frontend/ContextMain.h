#pragma once
// The main menu, at the bottom of the screen stack for as long as the program runs: the logo,
// the current player, four stacked buttons (start, high scores, options, credits), the website
// link and Quit. Closing it ends the program. The game supplies what "STARTGAME" opens through
// openGameStart.
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextMain : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextMain)
public:
  enum { KEY_X = 0x2D };

  ContextMain();
  ~ContextMain() override;

  // Logs "Main menu." the first time the menu is on top.
  void onEnter(bool bFirstTime) override;
  // Children, the Ctrl+Alt+X crash request, then the four stacked buttons.
  void tickContents(double time, double dt) override;
  // Nothing here; the game opens its game-type menu.
  virtual void openGameStart();

  MenuItemButton* startButton = nullptr;
  MenuItemButton* highScoresButton = nullptr;
  MenuItemButton* optionsButton = nullptr;
  MenuItemButton* creditsButton = nullptr;
};
