/*
 * Offers the choice between continuing and starting a solo mission, next to a panel of career
 * screens. The items write straight into two values, soloMode and the current profile's
 * difficulty. In each tick updateChoices first derives from these and the profile's switches which
 * items are enabled, then the base class handles the items, and last the clicks are polled. NEXT
 * ends this screen and passes control to a net manager set up for a local game.
 */
#include "frontend/ContextSoloMenu.h"

#include "engine/Logger.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/GameApplication.h"
#include "frontend/GameWiring.h"
#include "frontend/GuiExpandingPanel.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemSetValue.h"
#include "frontend/MenuItemWebLink.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "game/ContextNetManager.h"
#include "language/TextKeys.h"
#include "online/ContextCareerUpload.h"
#include "online/ContextNetTest.h"
#include "online/WebServer.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextSoloMenu, ContextMenuScreen);

namespace {
constexpr int kCornerButtonWidth = 160;
constexpr float kDifficultyScale = 0.75f;

struct Difficulty {
  int captionId, hintId;
  float y;
};
// The index of an entry is the value stored in the profile's difficulty, so reordering the entries
// would change the meaning of stored profiles.
constexpr Difficulty kDifficulties[ContextSoloMenu::DIFFICULTY_COUNT] = {
    {TextId::ENUMDIFFICULTY0, TextId::DIFFICULTY0HINT, 0.0f},
    {TextId::ENUMDIFFICULTY1, TextId::DIFFICULTY1HINT, -40.0f},
    {TextId::ENUMDIFFICULTY2, TextId::DIFFICULTY2HINT, -80.0f},
};

// Needs application and its profile manager to exist. The constructor already relies on this
// through buildMissionColumn.
ProfileData& profile() { return application->profileManager->current(); }

template <class Item>
Item* addItem(QovBase* parent, float x, float y, int captionId, int hintId = TextId::NULL_TEXT) {
  // NULL_TEXT is turned into an empty hint here instead of being looked up as a text.
  auto* item = new Item(x, y, 0.0f, screens::text(captionId), hintId == TextId::NULL_TEXT ? "" : screens::text(hintId));
  parent->appendChild(item);
  return item;
}

void openCareerPage(Context* from, int page) { screens::open(from, new ContextCareerPage(page)); }
}  // namespace

ContextSoloMenu::ContextSoloMenu() {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  screens::addTitle(this, TextId::SOLOTITLE);
  buildMissionColumn(float(100 - halfW));
  buildCareerPanel(float(halfW - 178));
  screens::addButton<MenuItemBack>(this, float(100 - halfW), float(50 - halfH), TextId::BACK, kCornerButtonWidth);
  pNextButton =
      screens::addButton<MenuItemButton>(this, float(halfW - 100), float(50 - halfH), TextId::NEXT, kCornerButtonWidth);
}

ContextSoloMenu::~ContextSoloMenu() = default;

void ContextSoloMenu::buildMissionColumn(float x0) {
  const ProfileData& current = profile();
  // The item receives the address of soloMode, and choosing it sets MODE_CONTINUE. The "new game"
  // item below shares the same variable, which makes the two exclusive.
  pContinueItem = new MenuItemSetValue(x0, 150.0f, 0.0f, screens::text(TextId::SOLOCONTINUEGAME), "", &soloMode,
                                       MODE_CONTINUE);
  appendChild(pContinueItem);
  // The wave save is tested first, so its hint is the one shown when both saves exist.
  if (current.savegameExists[ProfileData::SAVEGAME_WAVE]) {
    screens::addHint(this, x0 + 30.0f, 135.0f, screens::text(TextId::SOLOCONTINUEGAMEHINT1));
  } else if (current.savegameExists[ProfileData::SAVEGAME_PLANET]) {
    screens::addHint(this, x0 + 30.0f, 135.0f, screens::text(TextId::SOLOCONTINUEGAMEHINT2));
  } else {
    pContinueItem->bDisabled = 1;
    pContinueItem->disabledHint = screens::text(TextId::SOLOCONTINUEGAMEHINTDISABLED);
    // soloMode starts as MODE_CONTINUE. Without this change NEXT would start in a mode whose item
    // is disabled.
    soloMode = MODE_NEW;
  }
  appendChild(new MenuItemSetValue(x0, 75.0f, 0.0f, screens::text(TextId::SOLONEWGAME), "", &soloMode, MODE_NEW));
  const bool bSaved = current.savegameExists[0] || current.savegameExists[1];
  screens::addHint(this, x0 + 30.0f, 60.0f,
                   screens::text(bSaved ? TextId::SOLONEWGAMEHINT1 : TextId::SOLONEWGAMEHINT2));
  for (int i = 0; i < DIFFICULTY_COUNT; ++i) {
    const Difficulty& d = kDifficulties[i];
    // The choice goes directly into the profile, so it takes effect there even if the player
    // leaves without pressing NEXT.
    auto* item = new MenuItemSetValue(x0 + 80.0f, d.y, 0.0f, screens::text(d.captionId), screens::text(d.hintId),
                                      &profile().difficulty, i);
    item->setScale(kDifficultyScale);
    appendChild(item);
    pDifficultyItems[i] = item;
  }
  pDifficultyItems[2]->disabledHint = screens::text(TextId::FEATURELOCKED);
}

void ContextSoloMenu::buildCareerPanel(float x) {
  auto* panel = new GuiExpandingPanel(x, 16.0f, 0.0f, screens::text(TextId::MYCAREER), 320.0f, 346.0f, false);
  appendChild(panel);
  pMedalsButton = addItem<MenuItemButton>(panel, x, 100.0f, TextId::MEDALS);
  pStatisticsButton = addItem<MenuItemButton>(panel, x, 50.0f, TextId::STATISTICS);
  pUnlockablesButton = addItem<MenuItemButton>(panel, x, 0.0f, TextId::UNLOCKABLES);
  pUploadCareerButton = addItem<MenuItemButton>(panel, x, -50.0f, TextId::UPLOADCAREER, TextId::UPLOADCAREERHINT);
  auto* careers =
      addItem<MenuItemWebLink>(panel, x, -100.0f, TextId::WORLDWIDECAREERS, TextId::WORLDWIDECAREERSHINT);
  careers->url = getWebServerUrl("/qz5/careertable.php");
}

// Derives the enabled states from scratch in each tick, so no item needs to report a change. The
// difficulties can be chosen for a new game only, and the third also needs its switch.
void ContextSoloMenu::updateChoices() {
  ProfileData& current = profile();
  const bool bHero = current.unlockableEnabled[HERO_SWITCH] != 0;
  const bool bNew = soloMode == MODE_NEW;
  pDifficultyItems[0]->bDisabled = bNew ? 0 : 1;
  pDifficultyItems[1]->bDisabled = bNew ? 0 : 1;
  pDifficultyItems[2]->bDisabled = bNew && bHero ? 0 : 1;
  // With the switch off, a stored difficulty of 2 falls back to 1. This happens in both modes, so
  // a locked difficulty does not stay selected.
  if (!bHero && current.difficulty > 1) current.difficulty = 1;
}

void ContextSoloMenu::openCareerScreens() {
  if (pMedalsButton->wasClicked()) openCareerPage(this, PAGE_MEDALS);
  if (pStatisticsButton->wasClicked()) openCareerPage(this, PAGE_STATISTICS);
  if (pUnlockablesButton->wasClicked()) openCareerPage(this, PAGE_UNLOCKABLES);
  if (pUploadCareerButton->wasClicked()) {
    // The upload requires a finished network test. Otherwise the test opens in its place, and the
    // player has to press the upload button again afterwards.
    if (application->hstRecord->bNetWizardDone)
      screens::open(this, new ContextCareerUpload);
    else
      screens::open(this, new ContextNetTest);
  }
}

// Order matters here: the save flags and session settings are brought up to date before the
// manager is created and opened, so it starts from the final state.
void ContextSoloMenu::startGame() {
  bDone = 1;
  if (soloMode == MODE_NEW) {
    ProfileData& current = profile();
    // The flags are cleared at this point and not when "new game" is selected, so a player who
    // changes their mind before NEXT can still continue.
    current.savegameExists[ProfileData::SAVEGAME_WAVE] = current.savegameExists[ProfileData::SAVEGAME_PLANET] = 0;
  }
  // The roles take the current profile's name and the settings' controls.
  GameWiring::applySessionSettings();
  auto* manager = new ContextNetManager(ContextNetManager::GAME_LOCAL, false, false);
  // The manager is registered with the application before it is opened, so it can already be found
  // there when it starts.
  application->activeNetManager = manager;
  screens::open(this, manager);
}

void ContextSoloMenu::tickContents(double time, double dt) {
  // This runs before the base tick, so items are handled with up-to-date enabled states. A mode
  // picked during that tick shows in the difficulty items on the next one.
  updateChoices();
  ContextMenuScreen::tickContents(time, dt);
  openCareerScreens();
  if (pNextButton->wasClicked()) startGame();
}
