#pragma once
// The game's main menu: "STARTGAME" opens the game-type menu.
#include "frontend/ContextMain.h"

class GameMainContext : public ContextMain {
  QOV_DECLARE_CLASS(GameMainContext)
public:
  GameMainContext();
  ~GameMainContext() override;

  void openGameStart() override;
};
