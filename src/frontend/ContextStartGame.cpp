/*
 * Lets the player pick a kind of game and routes NEXT to the screen that comes next for it. The
 * items write a row index into selectedChoice, and the kChoices table turns that index into
 * captions, a game type and flags. startChoice reads nothing but the chosen row and the state of
 * the network test, so a further kind of game is mostly a matter of another table row.
 */
#include "frontend/ContextStartGame.h"

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "frontend/ContextNetOptions.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemSetValue.h"
#include "frontend/ScreenHelpers.h"
#include "game/ContextNetManager.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"
#include "online/ContextNetTest.h"
#include "online/ContextOnlineHelp.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextStartGame, ContextMenuScreen);

// The row order must agree with the CHOICE_ constants and kRowY, since one index serves them all.
// Both internet rows share a game type and differ in the friends flag; the last flag marks games
// that need the network test.
const ContextStartGame::Choice ContextStartGame::kChoices[CHOICE_COUNT] = {
    {TextId::LOCALGAME, TextId::LOCALGAMETEXT, ContextNetManager::GAME_LOCAL, false, false},
    {TextId::DOUBLEGAME, TextId::DOUBLEGAMETEXT, ContextNetManager::GAME_DOUBLE, false, false},
    {TextId::LANGAME, TextId::LANGAMETEXT, ContextNetManager::GAME_LAN, false, true},
    {TextId::INTERNETPRIVATEGAME, TextId::INTERNETPRIVATEGAMETEXT, ContextNetManager::GAME_INTERNET, true, true},
    {TextId::INTERNETGAME, TextId::INTERNETGAMETEXT, ContextNetManager::GAME_INTERNET, false, true},
    {TextId::PLAYBACKGAME, TextId::PLAYBACKGAMETEXT, ContextNetManager::GAME_PLAYBACK, false, false},
};

namespace {
constexpr float kRowY[ContextStartGame::CHOICE_COUNT] = {150, 75, 0, -75, -150, -225};
constexpr int kContextStartGameCornerButtonWidth = 160;
}  // namespace

ContextStartGame::ContextStartGame() {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  const float column = float(-(gui::screenWidth() / 4));

  screens::addTitle(this, TextId::STARTGAME, screens::ALIGN_LABEL);
  // Playback is the last row, so using its index as the count drops just that row when
  // bDebugLocked is set.
  const int choices = qov->bDebugLocked ? CHOICE_PLAYBACK : CHOICE_COUNT;
  for (int i = 0; i < choices; ++i) {
    appendChild(new MenuItemSetValue(column, kRowY[i], 0.0f, screens::text(kChoices[i].captionId), "",
                                     &selectedChoice, i));
    screens::addHint(this, column + 30.0f, kRowY[i] - 15.0f, screens::text(kChoices[i].descriptionId));
  }
  const float bottom = float(50 - halfH);
  screens::addButton<MenuItemBack>(this, float(100 - halfW), bottom, TextId::CANCEL, kContextStartGameCornerButtonWidth);
  nextButton = screens::addButton<MenuItemButton>(this, float(halfW - 100), bottom, TextId::NEXT, kContextStartGameCornerButtonWidth);
  helpButton = screens::addButton<MenuItemButton>(this, 0.0f, bottom, TextId::HELP, kContextStartGameCornerButtonWidth);
}

ContextStartGame::~ContextStartGame() = default;

void ContextStartGame::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  // selectedChoice indexes kChoices just below, so it must lie between 0 and CHOICE_COUNT - 1.
  if (selectedChoice < 0 || selectedChoice >= CHOICE_COUNT)
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Should not be here.",
                        "ContextStartGame::tickContents", "ContextStartGame", 120);
  if (nextButton->wasClicked()) startChoice(kChoices[selectedChoice]);
  if (helpButton->wasClicked()) screens::open(this, new ContextOnlineHelp);
}

void ContextStartGame::startChoice(const Choice& choice) {
  qovLog("ContextStartGame::tickContents", "Starting net manager for gametype %d, bFriendsGame=%d", choice.gameType,
         int(choice.bFriendsGame));
  // A null application counts as "test not done", which sends network games to the test.
  const bool bWizardDone = application && application->hstRecord->bNetWizardDone;
  // This test comes before those on the game type, so it covers LAN and both internet rows alike.
  // The choice is not carried on to the test; the player presses NEXT again afterwards.
  if (choice.bNetwork && !bWizardDone) {
    screens::open(this, new ContextNetTest);
  } else if (choice.gameType == ContextNetManager::GAME_LOCAL) {
    screens::open(this, new ContextSoloMenu);
  } else if (choice.gameType == ContextNetManager::GAME_PLAYBACK) {
    // A playback has no options to set, so its manager is created here directly and registered
    // before it opens.
    auto* manager = new ContextNetManager(choice.gameType, false, false);
    if (application) application->activeNetManager = manager;
    screens::open(this, manager);
  } else {
    // Reached by the double game, which needs no network test, and by LAN and internet games once
    // the test is done.
    screens::open(this, new ContextNetOptions(choice.gameType, choice.bFriendsGame));
  }
}
