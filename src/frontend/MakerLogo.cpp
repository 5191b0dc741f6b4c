/*
 * Builds the screen and its single sprite on the heap and returns the screen to the caller; the
 * sprite starts without delay and its 2.5 second duration is one second shorter than the screen's.
 */
#include "frontend/MakerLogo.h"

#include "engine/Qov.h"
#include "frontend/ContextMenuScreen.h"
#include "graphics/FadingSprite.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

ContextMenuScreen* createMakerLogoScreen() {
  auto* screen = new ContextMenuScreen;
  screen->duration = 3.5;
  screen->bDeleteWhenDone = 1;
  screen->bSkipKeysEnd = 1;
  screen->bPointerVisible = 0;
  screen->clearColor = 0xFF000000;
  auto* logo = new FadingSprite;
  logo->setSkin(static_cast<Skin*>(qov->resourceManager->find("vantreel:0")));
  logo->delay = 0.0;
  logo->duration = 2.5;
  logo->fadeIn = 0.25;
  logo->fadeOut = 0.5;
  screen->appendChild(logo);
  return screen;
}
