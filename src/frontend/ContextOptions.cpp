/*
 * Builds the options menu as a column of buttons and, in each tick, opens the screen behind a
 * button that was clicked. Four pages are created from their class names, so no include is needed
 * for them, while the network test, the online help and the language message are constructed
 * directly. The records are written from the enter and exit hooks, not when a button is pressed.
 */
#include "frontend/ContextOptions.h"

#include "engine/Qov.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemBack.h"
#include "frontend/ScreenHelpers.h"
#include "language/TextKeys.h"
#include "online/ContextNetTest.h"
#include "online/ContextOnlineHelp.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextOptions, ContextMenuScreen);

namespace {
constexpr int kContextOptionsCornerButtonWidth = 160;

// When createByName returns null for the name, nothing is opened and the menu stays in front.
void openByName(Context* from, const char* className) {
  if (Context* screen = screens::createByName(className)) screens::open(from, screen);
}
}  // namespace

ContextOptions::ContextOptions() {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  // Positions count from the screen centre with y upward: at a height of 768, halfH is 384 and the
  // bottom buttons sit at 50 - 384 = -334.
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  screens::addTitle(this, TextId::OPTIONS);
  gameplayButton = screens::addButton<MenuItemButton>(this, 0.0f, 100.0f, TextId::GAMEPLAY);
  controlsButton = screens::addButton<MenuItemButton>(this, 0.0f, 50.0f, TextId::CONTROLS);
  graphicsButton = screens::addButton<MenuItemButton>(this, 0.0f, 0.0f, TextId::GRAPHICS);
  soundButton = screens::addButton<MenuItemButton>(this, 0.0f, -50.0f, TextId::SOUND);
  netWizardButton = screens::addButton<MenuItemButton>(this, 0.0f, -100.0f, TextId::NETWORKWIZARD);
  if (qov->bMultilanguage)
    languageButton = screens::addButton<MenuItemButton>(this, 0.0f, -150.0f, TextId::CHANGELANGUAGE);
  helpButton = screens::addButton<MenuItemButton>(this, 0.0f, float(50 - halfH), TextId::HELP, kContextOptionsCornerButtonWidth);
  screens::addButton<MenuItemBack>(this, float(100 - halfW), float(50 - halfH), TextId::BACK, kContextOptionsCornerButtonWidth);
}

ContextOptions::~ContextOptions() = default;

void ContextOptions::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  if (gameplayButton->wasClicked()) openByName(this, "ContextGameplayOptions");
  if (controlsButton->wasClicked()) openByName(this, "ContextControlsOptions");
  if (graphicsButton->wasClicked()) openByName(this, "ContextGraphicsOptions");
  if (soundButton->wasClicked()) openByName(this, "ContextSoundOptions");
  if (netWizardButton->wasClicked()) screens::open(this, new ContextNetTest);
  // The pointer is tested first because the button exists only in multilanguage mode.
  if (languageButton && languageButton->wasClicked()) changeLanguage();
  if (helpButton->wasClicked()) screens::open(this, new ContextOnlineHelp);
}

void ContextOptions::onEnter(bool bFirstTime) {
  ContextMenuScreen::onEnter(bFirstTime);
  // On the first entry no page has been visited yet, so there is nothing to write.
  if (!bFirstTime) saveUserRecords();
}

void ContextOptions::onExit(bool bDone) {
  ContextMenuScreen::onExit(bDone);
  if (bDone) saveUserRecords();
}

// No caption is rebuilt here: the open menu keeps the texts it was built with, and the player gets
// a message box instead.
void ContextOptions::changeLanguage() {
  qov->defaultLanguage = -1;
  saveLanguageChoice();
  auto* box = new ContextMessageBox;
  box->title = screens::text(TextId::CHANGELANGUAGE);
  box->text = screens::text(TextId::CHANGELANGUAGETEXT);
  box->build();
  screens::open(this, box);
}
