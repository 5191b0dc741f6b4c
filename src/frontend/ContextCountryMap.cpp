/*
 * Lets the user choose a location that the settings record keeps as a direction vector. A click on
 * the map is turned into map coordinates, then longitude and latitude, then the direction, and the
 * pushpin is always placed from the record. Each tick sets the finish button's state before the
 * base class runs, and handles the pointer, the map, the country and finishing afterwards.
 */
#include "frontend/ContextCountryMap.h"

#include <numbers>

#include "engine/Qov.h"
#include "frontend/Global.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCountry.h"
#include "frontend/MessageViewer.h"
#include "frontend/OptionPageHelpers.h"
#include "frontend/WorldMap.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextCountryMap, ContextMenuScreen);

using namespace optionPages;

ContextCountryMap::ContextCountryMap() {
  initPage(this);
  const int halfH = gui::screenHeight() / 2;
  HstRecord& record = settings();
  countryItem = addItem<MenuItemCountry>(this, 0.0f, float(halfH - 80), TextId::SELECTYOURCOUNTRY,
                                         TextId::SELECTYOURCOUNTRYHINT, &record.countryIndex);
  worldMap = new WorldMap(0.0f, 0.0f, 0.0f, 1.0f, 0);
  appendChild(worldMap);
  placePinAtLocation();
  crosshair = new Renderable;
  crosshair->setSkin(static_cast<Skin*>(qov->resourceManager->find("crosshair:0", true)));
  appendChild(crosshair);
  auto* viewer = new MessageViewer;
  viewer->setFont(gui::font("fontSmall"));
  viewer->position = Vec3(0.0f, float(150 - halfH), 0.0f);
  viewer->addMessage(screens::text(TextId::WORLDMAPHINT1));
  viewer->addMessage(screens::text(TextId::WORLDMAPHINT2));
  appendChild(viewer);
  addBackButton(this, TextId::CANCEL);
  finishButton = addNextButton(this, TextId::FINISH);
}

ContextCountryMap::~ContextCountryMap() = default;

void ContextCountryMap::placePinAtLocation() {
  const float* location = settings().location;
  worldMap->placePushpin(location[0], location[1], location[2]);
}

void ContextCountryMap::pickLocation() {
  constexpr float kPi = std::numbers::pi_v<float>;
  Vec3 local;
  worldMap->world2local(local, pointer);
  // The map's local origin is its centre, so half the width stands for pi and half the height for
  // pi / 2. On a skin 800 wide, local.x = 200 gives 200 / 400 * pi, which is 90 degrees.
  const float longitude = local.x / (0.5f * worldMap->pSkin->width) * kPi;
  const float latitude = local.y / (0.5f * worldMap->pSkin->height) * kPi / 2.0f;
  const Vec3 direction = yawPitchToDirection(longitude, latitude);
  float* location = settings().location;
  location[0] = direction.x;
  location[1] = direction.y;
  location[2] = direction.z;
  placePinAtLocation();
}

void ContextCountryMap::tickContents(double time, double dt) {
  // The negated z is the dot product with (0, 0, -1). For a unit vector 0.9999 is the cosine of
  // about 0.8 degrees, so a location closer than that counts as not chosen.
  finishButton->bDisabled = -settings().location[2] > UNSET_LOCATION_DOT ? 1 : 0;
  ContextMenuScreen::tickContents(time, dt);
  const bool inside = worldMap->isPointInsideSkin(pointer.x, pointer.y, pointer.z);
  crosshair->setPosition(pointer.x, pointer.y, pointer.z);
  crosshair->bHidden = inside ? 0 : 1;
  bPointerVisible = inside ? 0 : 1;
  if (inside && qov->input && qov->input->isMouseButtonHit()) pickLocation();
  if (countryItem->wasClicked()) placePinAtLocation();
  if (finishButton->wasClicked()) {
    bDone = 1;
    // The flag must be set before the save, or the stored record would still show the wizard as
    // unfinished.
    settings().bNetWizardDone = 1;
    saveUserRecords();  // the wizard's result is kept even if the game never exits cleanly
  }
}
