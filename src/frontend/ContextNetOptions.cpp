/*
 * Builds the options page for a network game and starts that game. The items write straight into
 * the profile and the settings record, except for the do-not-match choice, which is a member
 * handed to the game. On start, the settings are copied to static fields of ContextNetManager
 * before the manager is created and opened. The page marks itself done but lies beneath the game,
 * so it is retired only when the game has left the stack.
 */
#include "frontend/ContextNetOptions.h"

#include <cstring>

#include "engine/Context.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiExpandingPanel.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/MenuItemTextEntry.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/OptionPageHelpers.h"
#include "frontend/ProfileData.h"
#include "game/ContextNetManager.h"
#include "online/ContextNetTest.h"
#include "online/WebServer.h"

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ContextNetOptions, ContextMenuScreen);

using namespace optionPages;

ContextNetOptions::ContextNetOptions(int gameType, bool bFriendsGame) : gameType(gameType), bFriendsGame(bFriendsGame) {
  initPage(this);
  screens::addTitle(this, TextId::NETOPTIONSTITLE);
  ProfileData& profile = currentProfile();
  const bool bHero = profile.unlockableEnabled[HERO_SWITCH] != 0;
  // Difficulty 2 needs the hero switch. A stored 2 is lowered to 1 before the selector is made,
  // because its range then ends at 1.
  if (!bHero && profile.difficulty > 1) profile.difficulty = 1;
  addItem<MenuItemTextSelector>(this, 0.0f, 100.0f, TextId::NETOPTIONSDIFFICULTY, TextId::NETOPTIONSDIFFICULTYHINT,
                                &profile.difficulty, 0, bHero ? 2 : 1, int32_t(TextId::ENUMDIFFICULTY0));
  if (gameType == GAME_INTERNET) addInternetItems();
  addBackButton(this);
  pNextButton = addNextButton(this);
}

ContextNetOptions::~ContextNetOptions() = default;

void ContextNetOptions::addInternetItems() {
  HstRecord& record = settings();
  // A friends game is set up by a shared keyword; other internet games use a search range and the
  // advanced panel.
  if (bFriendsGame) {
    addItem<MenuItemTextEntry>(this, 0.0f, 50.0f, TextId::NETOPTIONSKEYWORD, TextId::NETOPTIONSKEYWORDHINT,
                               record.netKeyword, int32_t(KEYWORD_LENGTH));
  } else {
    addItem<MenuItemTextSelector>(this, 0.0f, 50.0f, TextId::NETOPTIONSRANGE, TextId::NETOPTIONSRANGEHINT,
                                  &record.netSearchRange, 0, 2, int32_t(TextId::ENUMNETRANGE0));
    auto* panel =
        new GuiExpandingPanel(0.0f, -100.0f, 0.0f, screens::text(TextId::ADVANCEDOPTIONS), 320.0f, 160.0f, false);
    appendChild(panel);
    addItem<MenuItemCheckbox>(panel, -103.0f, -100.0f, TextId::NETOPTIONSDONOTMATCH, TextId::NETOPTIONSDONOTMATCHHINT,
                              &bDoNotMatch);
  }
  // Made only for internet games and otherwise left null, which is why tickContents checks it. It
  // stands 50 above the bottom edge.
  pNetworkWizardButton = screens::addButton<MenuItemButton>(this, 0.0f, float(50 - gui::screenHeight() / 2),
                                                            TextId::NETWORKWIZARDDOTS);
}

void ContextNetOptions::fillNetManagerSettings() {
  const HstRecord& record = settings();
  ContextNetManager::playerName = currentProfile().getName();
  ContextNetManager::masterServerAddress = masterServer();
  ContextNetManager::maxPlayers = record.maxPlayers;
  ContextNetManager::searchRange = record.netSearchRange;
  // The length is bounded by the array size, so a keyword that fills the array without a
  // terminating zero is not read past its end.
  ContextNetManager::keyword = std::string(record.netKeyword, strnlen(record.netKeyword, sizeof(record.netKeyword)));
  ContextNetManager::location = Vec3(record.location[0], record.location[1], record.location[2]);
}

// Begins with the stored address, which getConfiguredMasterServer can replace. The start check and
// the game settings both use this function, so they follow the same rule.
NetAddress ContextNetOptions::masterServer() {
  NetAddress address = settings().masterServerAddress;
  getConfiguredMasterServer(address);
  return address;
}

void ContextNetOptions::startGame() {
  // A default-constructed address counts as no master server. The message opens and the function
  // returns before bDone is set, so the player comes back to this page.
  if (gameType == GAME_INTERNET && masterServer() == NetAddress()) {
    auto* box = new ContextMessageBox;
    box->text = screens::text(TextId::NETGAMESUNAVAILABLE);
    box->build();
    screens::open(this, box);
    return;
  }
  bDone = 1;
  fillNetManagerSettings();
  auto* manager = new ContextNetManager(gameType, bFriendsGame, bDoNotMatch);
  // ContextManager reads this pointer to place the frame-rate counter below the score panel in a
  // two-player game.
  application->activeNetManager = manager;
  screens::open(this, manager);
}

void ContextNetOptions::tickContents(double time, double dt) {
  // Set before the children tick, so the button already has the right state when it handles this
  // tick's input. A first character of zero means the keyword is empty; typing one enables the
  // button on the following tick.
  if (bFriendsGame) pNextButton->bDisabled = settings().netKeyword[0] == 0 ? 1 : 0;
  ContextMenuScreen::tickContents(time, dt);
  if (pNetworkWizardButton && pNetworkWizardButton->wasClicked()) screens::open(this, new ContextNetTest);
  if (pNextButton->wasClicked()) startGame();
}
