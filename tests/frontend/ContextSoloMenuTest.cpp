/*
 * Drives the solo menu with simulated clicks and checks what it writes to the profile and which
 * screen it opens. The savegame flags and the hero switch are read when the menu opens, so each
 * test sets them on the profile first and opens a new menu for each case. NEXT leads to a local
 * game manager, while the buttons in the expanding panel lead to career pages or the upload.
 * Screens that must not run their own game or network work are taken off the root and deleted by
 * the test while the mouse button is still down.
 */
#include "frontend/ContextSoloMenu.h"

#include <gtest/gtest.h>

#include "frontend/ContextCareerPage.h"
#include "frontend/GuiExpandingPanel.h"
#include "frontend/MenuItemSetValue.h"
#include "game/ContextNetManager.h"
#include "online/ContextCareerUpload.h"
#include "online/ContextNetTest.h"
#include "support/OptionPageFixture.h"
#include "support/TestEngine.h"

namespace {

class ContextSoloMenuTest : public OptionPageFixture {
protected:
  ContextSoloMenuTest() {
    // Pictures the solo game's roles fetch when they are made.
    for (const char* name : {"starfield", "starfieldHyperspace", "debugCircle", "warningStrip"})
      addTexture(name, makeGlyphTexture(1, 64, 64));
    addTexture("hud", makeGlyphTexture(5, 64, 64));
  }
  ContextSoloMenu* openMenu() { return open(new ContextSoloMenu); }
  // A reference into the profile manager, so writes here are what the next opened menu sees.
  ProfileData& ada() { return profiles().current(); }
  static constexpr float kX0 = -300.0f, kPanelX = 222.0f;

  ScopedEnvironment webHost{"QZ5_WEB_HOST", std::string("127.0.0.1:9")};
};

TEST_F(ContextSoloMenuTest, SavedMissionPreselectsContinueUntilNewIsChosen) {
  // Either flag alone is enough for a saved mission, hence the two single cases beside the one
  // with both.
  const struct {
    uint8_t wave, planet;
  } saves[] = {{1, 0}, {0, 1}, {1, 1}};
  for (const auto& save : saves) {
    ada().savegameExists[0] = save.wave;
    ada().savegameExists[1] = save.planet;
    ContextSoloMenu* menu = openMenu();
    EXPECT_EQ(menu->soloMode, ContextSoloMenu::MODE_CONTINUE);
    EXPECT_FALSE(menu->pContinueItem->bDisabled);
    // Continuing keeps the difficulty out of reach; choosing a new mission below enables the first
    // two items again.
    for (auto* item : menu->pDifficultyItems) EXPECT_TRUE(item->bDisabled);
    clickAt(kX0, 75.0f);
    frame();
    EXPECT_EQ(menu->soloMode, ContextSoloMenu::MODE_NEW);
    EXPECT_FALSE(menu->pDifficultyItems[0]->bDisabled);
    EXPECT_FALSE(menu->pDifficultyItems[1]->bDisabled);
    EXPECT_TRUE(menu->pDifficultyItems[2]->bDisabled) << "the hero switch is off";
    // Retires this menu, so that the next pass opens one that reads the changed flags afresh.
    menu->bDone = 1;
    frame();
  }
}

TEST_F(ContextSoloMenuTest, WithoutASavedMissionContinueIsDisabledAndNewIsChosen) {
  ContextSoloMenu* menu = openMenu();
  EXPECT_EQ(menu->soloMode, ContextSoloMenu::MODE_NEW);
  EXPECT_TRUE(menu->pContinueItem->bDisabled);
  EXPECT_EQ(menu->pContinueItem->disabledHint, "You don't have a saved mission yet.");
  clickAt(kX0, 150.0f);
  EXPECT_EQ(menu->soloMode, ContextSoloMenu::MODE_NEW) << "a disabled item writes nothing";
}

// The third difficulty needs the hero switch; without it a stored 2 falls back to 1.
TEST_F(ContextSoloMenuTest, HeroDifficultyFollowsItsSwitch) {
  const struct {
    int32_t heroSwitch;
    int32_t difficultyBefore, difficultyAfter;
    bool bHeroEnabled;
  } cases[] = {{0, 2, 1, false}, {0, 1, 1, false}, {1, 2, 2, true}, {1, 0, 0, true}};
  for (const auto& c : cases) {
    ada().unlockableEnabled[ContextSoloMenu::HERO_SWITCH] = c.heroSwitch;
    ada().difficulty = c.difficultyBefore;
    ContextSoloMenu* menu = openMenu();
    EXPECT_EQ(ada().difficulty, c.difficultyAfter) << c.heroSwitch << " " << c.difficultyBefore;
    EXPECT_EQ(!menu->pDifficultyItems[2]->bDisabled, c.bHeroEnabled);
    menu->bDone = 1;
    frame();
  }
}

TEST_F(ContextSoloMenuTest, DifficultyButtonsWriteTheProfile) {
  // Without the switch the third button would be disabled and the click for difficulty 2 would
  // write nothing.
  ada().unlockableEnabled[ContextSoloMenu::HERO_SWITCH] = 1;
  openMenu();
  // Each value differs from the one before it, so a button that fails to write leaves the previous
  // number and shows up. The rows are 40 apart: difficulty 2 is at y = -80.
  for (int difficulty : {2, 0, 1}) {
    clickAt(kX0 + 80.0f, -40.0f * float(difficulty));
    EXPECT_EQ(ada().difficulty, difficulty);
  }
}

TEST_F(ContextSoloMenuTest, NextStartsASoloGameAndANewMissionGivesUpTheSave) {
  for (int mode : {ContextSoloMenu::MODE_CONTINUE, ContextSoloMenu::MODE_NEW}) {
    // Set again on every pass, because the new-mission pass clears both flags.
    ada().savegameExists[0] = ada().savegameExists[1] = 1;
    ContextSoloMenu* menu = openMenu();
    // Continue needs no click, as the saved mission has already preselected it.
    if (mode == ContextSoloMenu::MODE_NEW) clickAt(kX0, 75.0f);
    // A press without a release: the manager is on top but has not ticked when its fields are
    // read.
    pressAt(300.0f, -250.0f);
    EXPECT_TRUE(menu->bDone);
    auto* manager = topAs<ContextNetManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(app->activeNetManager, manager);
    EXPECT_EQ(ContextNetManager::getCurrent(), manager);
    EXPECT_EQ(manager->gameType, ContextNetManager::GAME_LOCAL);
    EXPECT_FALSE(manager->bFriendsGame);
    EXPECT_FALSE(manager->bDoNotMatch);
    const uint8_t kept = mode == ContextSoloMenu::MODE_CONTINUE ? 1 : 0;
    EXPECT_EQ(ada().savegameExists[0], kept);
    EXPECT_EQ(ada().savegameExists[1], kept);
    // The game itself needs the game's resources: the set-up screen goes before it ticks.
    root->removeChild(manager);
    delete manager;
    EXPECT_EQ(app->activeNetManager, nullptr) << "a deleted game set-up screen unregisters itself";
    mouseButton(false);
    EXPECT_EQ(top(), screen) << "the solo menu went with its NEXT";
  }
  EXPECT_NE(log().find("Starting net manager for gametype 0, bFriendsGame=0, bDoNotMatch=0"), std::string::npos);
}

TEST_F(ContextSoloMenuTest, CareerButtonsAnswerOnlyOnceThePanelIsOpen) {
  ContextSoloMenu* menu = openMenu();
  // The medals button will be at this spot once the panel is open; while it is closed the click
  // must open nothing.
  clickAt(kPanelX, 100.0f);
  EXPECT_EQ(top(), menu);
  // The closed bar stands at the top of the open panel (centre 16, height 346).
  clickAt(kPanelX, 16.0f + 346.0f / 2.0f - 10.0f);
  frame();
  for (BasicLink* child = menu->firstChild; child; child = child->next)
    if (auto* panel = dynamic_cast<GuiExpandingPanel*>(QovBase::fromLink(child))) {
      ASSERT_TRUE(panel->bExpanded);
    }
  // Top to bottom, in the same order as the page constants compared after the loop.
  const float pageY[] = {100.0f, 50.0f, 0.0f};
  std::vector<int> pagesOpened;
  for (float y : pageY) {
    clickAt(kPanelX, y);
    auto* page = topAs<ContextCareerPage>();
    ASSERT_NE(page, nullptr) << y;
    pagesOpened.push_back(page->page);
    page->bDone = 1;
    frame();
  }
  EXPECT_EQ(pagesOpened, (std::vector<int>{ContextSoloMenu::PAGE_MEDALS, ContextSoloMenu::PAGE_STATISTICS,
                                           ContextSoloMenu::PAGE_UNLOCKABLES}));
  // The upload goes through the network test until the wizard is completed.
  for (bool bWizardDone : {false, true}) {
    settings().bNetWizardDone = bWizardDone;
    // Held down like NEXT above, so the opened screen can be removed before it starts its network
    // work.
    pressAt(kPanelX, -50.0f);
    if (bWizardDone)
      EXPECT_NE(dynamic_cast<ContextCareerUpload*>(top()), nullptr);
    else
      EXPECT_NE(dynamic_cast<ContextNetTest*>(top()), nullptr);
    Context* opened = top();
    root->removeChild(opened);
    delete opened;
    mouseButton(false);
  }
}

}  // namespace
