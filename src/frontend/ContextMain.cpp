/*
 * Builds the main menu from child widgets in the constructor and then polls its buttons once per
 * tick, opening the chosen screen above itself. The menu stays in the stack beneath that screen,
 * so onEnter runs again each time it is uncovered.
 */
#include "frontend/ContextMain.h"

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "frontend/ContextCredits.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextOptions.h"
#include "frontend/CurrentPlayerWidget.h"
#include "frontend/GameApplication.h"
#include "frontend/GameLogo.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemWebLink.h"
#include "frontend/ScreenHelpers.h"
#include "input/QovInput.h"
#include "language/TextKeys.h"
#include "online/WebServer.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextMain, ContextMenuScreen);

namespace {
constexpr int kCornerButtonWidth = 160;
}  // namespace

ContextMain::ContextMain() {
  bDeleteWhenDone = 1;
  // Escape asks for confirmation first. A yes makes ContextManager mark this screen done; with no
  // screen left beneath it, the manager then raises quitRequested.
  bConfirmEscape = 1;
  if (application) {
    background = application->backdrop;
    foreground = application->menuForeground;
  }
  // Positions count from the screen centre. On an 800 by 600 screen the logo stands at y 200, and
  // the two corner buttons at x 300 and -300, both at y -250.
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;

  auto* logo = new GameLogo(true);
  logo->position = Vec3(0.0f, float(halfH - 100), 0.0f);
  logo->setScale(0.75f);
  appendChild(logo);
  appendChild(new CurrentPlayerWidget);
  startButton = screens::addButton<MenuItemButton>(this, 0.0f, -50.0f, TextId::STARTGAME);
  highScoresButton = screens::addButton<MenuItemButton>(this, 0.0f, -100.0f, TextId::HIGHSCORES);
  optionsButton = screens::addButton<MenuItemButton>(this, 0.0f, -150.0f, TextId::OPTIONSDOTS);
  creditsButton = screens::addButton<MenuItemButton>(this, 0.0f, -200.0f, TextId::CREDITS);

  auto* website = new MenuItemWebLink(float(halfW - 100), float(50 - halfH), 0.0f, screens::text(TextId::WEBSITE),
                                      screens::text(TextId::WEBSITEHINT));
  website->url = getWebServerUrl("/?src=QZ5v3.72");
  website->setWidth(kCornerButtonWidth);
  appendChild(website);
  screens::addButton<MenuItemBack>(this, float(100 - halfW), float(50 - halfH), TextId::QUIT, kCornerButtonWidth);
}

ContextMain::~ContextMain() = default;

void ContextMain::onEnter(bool bFirstTime) {
  ContextMenuScreen::onEnter(bFirstTime);
  if (bFirstTime) qovLog("ContextMain::onEnter", "Main menu.");
  // A save that failed since the game started is told here, once, when the menu is back on top.
  if (Context* notice = createFailedSaveNotice()) screens::open(this, notice);
}

void ContextMain::openGameStart() {}

void ContextMain::tickContents(double time, double dt) {
  // The children tick first, so the wasClicked calls below see the clicks of this same tick.
  ContextMenuScreen::tickContents(time, dt);
  const QovInput* input = qov->input;
  // The modifiers are compared for equality, so a further modifier held with Ctrl and Alt stops
  // the request.
  if (input && input->modifiers == QovInput::MOD_CTRL_ALT && input->isKeyHit(KEY_X))
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Crash requested.",
                        "ContextMain::tickContents", "ContextMain", 81);
  if (startButton->wasClicked()) openGameStart();
  if (optionsButton->wasClicked()) screens::open(this, new ContextOptions);
  if (highScoresButton->wasClicked()) screens::open(this, new ContextHighScores);
  if (creditsButton->wasClicked()) screens::open(this, new ContextCredits);
}
