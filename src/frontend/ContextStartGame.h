#pragma once
// The game-type menu behind "STARTGAME": six kinds of game (five with the debug lock set) and
// "NEXT", which turns the choice into the game type, bFriendsGame and the network flag and
// opens the next screen: the solo menu, the network-game options, the network wizard (network
// games before the wizard was completed) or, for a playback, the game set-up screen.
#include <cstdint>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextStartGame : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextStartGame)
public:
  enum { CHOICE_COUNT = 6, CHOICE_PLAYBACK = 5 };
  // What one choice gives.
  struct Choice {
    int captionId;
    int descriptionId;
    int gameType;
    bool bFriendsGame;
    bool bNetwork;
  };
  static const Choice kChoices[CHOICE_COUNT];

  ContextStartGame();
  ~ContextStartGame() override;

  void tickContents(double time, double dt) override;

  MenuItemButton* nextButton = nullptr;
  MenuItemButton* helpButton = nullptr;
  int32_t selectedChoice = 0;

private:
  void startChoice(const Choice& choice);
};
