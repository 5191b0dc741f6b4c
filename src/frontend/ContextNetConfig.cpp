/*
 * Builds the network configuration page, whose items edit the settings record directly through
 * pointers, so no step copies values back. A change of connection type resets the player limit,
 * and the next button leads on to the country map.
 */
#include "frontend/ContextNetConfig.h"

#include <algorithm>

#include "frontend/ContextCountryMap.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemCountry.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/OptionPageHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextNetConfig, ContextMenuScreen);

using namespace optionPages;

ContextNetConfig::ContextNetConfig() {
  initPage(this);
  screens::addTitle(this, TextId::NETCONFIGTITLE);
  HstRecord& record = settings();
  pConnectionItem = addItem<MenuItemTextSelector>(this, 0.0f, 100.0f, TextId::NETCONFIGCONNECTION,
                                                  TextId::NETCONFIGCONNECTIONHINT, &record.connectionType, 0,
                                                  CONNECTION_TYPES - 1, int32_t(TextId::ENUMNETCONNECTIONTYPE0));
  pMaxPlayersItem = addItem<MenuItemSpinner>(this, 0.0f, 50.0f, TextId::NETCONFIGMAXPLAYERS,
                                             TextId::NETCONFIGMAXPLAYERSHINT, &record.maxPlayers, 2, 4, 1);
  // Must follow the creation of pMaxPlayersItem, whose maximum it writes.
  applyConnectionLimit();
  addItem<MenuItemCountry>(this, 128.0f, -50.0f, TextId::SELECTYOURCOUNTRY, TextId::SELECTYOURCOUNTRYHINT,
                           &record.countryIndex);
  addBackButton(this, TextId::CANCEL);
  pNextButton = addNextButton(this);
}

ContextNetConfig::~ContextNetConfig() = default;

void ContextNetConfig::applyConnectionLimit() {
  HstRecord& record = settings();
  // The stored type is clamped before it indexes the table: a value of 7 would use entry 3, a
  // limit of 4.
  const int32_t limit = kPlayerLimit[std::clamp(record.connectionType, 0, CONNECTION_TYPES - 1)];
  // The count is set to the limit, not just capped: changing to type 2 gives 3 players even if 2
  // were chosen.
  record.maxPlayers = limit;
  pMaxPlayersItem->maximum = limit;
}

void ContextNetConfig::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  if (pConnectionItem->wasClicked()) applyConnectionLimit();
  if (pNextButton->wasClicked()) {
    // This page is retired once the map above it closes, so leaving the map does not lead back
    // here.
    bDone = 1;
    screens::open(this, new ContextCountryMap);
  }
}
