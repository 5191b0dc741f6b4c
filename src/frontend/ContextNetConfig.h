#pragma once
// The network wizard's configuration page: the internet connection type, the maximum players
// (bounded by what the connection carries) and the country. "NEXT" leads on to the world map.
#include <cstdint>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class MenuItemSpinner;
class MenuItemTextSelector;

class ContextNetConfig : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextNetConfig)
public:
  static constexpr int CONNECTION_TYPES = 4;
  // Players a game may hold over each connection type (dial-up, ISDN, cable/ADSL, T1/LAN).
  static constexpr int32_t kPlayerLimit[CONNECTION_TYPES] = {2, 2, 3, 4};

  ContextNetConfig();
  ~ContextNetConfig() override;

  void tickContents(double time, double dt) override;
  // Maximum players and its item's upper bound become the stored connection type's limit.
  void applyConnectionLimit();

  MenuItemButton* pNextButton = nullptr;
  MenuItemTextSelector* pConnectionItem = nullptr;
  MenuItemSpinner* pMaxPlayersItem = nullptr;
};
