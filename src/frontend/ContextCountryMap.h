#pragma once
// The network wizard's last page: the country selector above a world map on which the user
// clicks their location (a crosshair replaces the pointer over the map). "FINISH", usable once
// the location is away from longitude 0, latitude 0, marks the wizard as completed.
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class MenuItemCountry;
class Renderable;
class WorldMap;

class ContextCountryMap : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextCountryMap)
public:
  // FINISH stays disabled while the location's dot product with (0, 0, -1) is above this.
  static constexpr float UNSET_LOCATION_DOT = 0.9999f;

  ContextCountryMap();
  ~ContextCountryMap() override;

  void tickContents(double time, double dt) override;

  WorldMap* worldMap = nullptr;
  Renderable* crosshair = nullptr;
  MenuItemCountry* countryItem = nullptr;
  MenuItemButton* finishButton = nullptr;

private:
  void placePinAtLocation();
  void pickLocation();
};
