#pragma once
// The settings of a multiplayer game before it starts: the difficulty and, for internet games,
// the keyword of a friends game or the search range and "ignore ongoing games" of a game with
// strangers. "NEXT" hands the game to the game set-up screen, filling its settings from the
// settings record and the current profile first.
#include <cstdint>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class NetAddress;

class ContextNetOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextNetOptions)
public:
  enum { GAME_INTERNET = 3, KEYWORD_LENGTH = 15, HERO_SWITCH = 0 };

  ContextNetOptions(int gameType, bool bFriendsGame);
  ~ContextNetOptions() override;

  void tickContents(double time, double dt) override;

  // What the game set-up screen takes from the settings record and the current profile: the
  // player's name, the master-server address, the maximum players, the search range, the
  // keyword and the location.
  static void fillNetManagerSettings();
  // The master server: the environment's or configuration's when set, else the settings
  // record's (from the network test).
  static NetAddress masterServer();

  int32_t gameType;
  bool bFriendsGame;
  bool bDoNotMatch = false;
  MenuItemButton* pNetworkWizardButton = nullptr;
  MenuItemButton* pNextButton = nullptr;

private:
  void addInternetItems();
  void startGame();
};
