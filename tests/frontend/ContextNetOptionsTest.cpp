/*
 * Opens the options page for each kind of game and follows NEXT to the game set-up screen. The
 * page works on two shared records, the current profile for the difficulty and the settings for
 * keyword and network values, which the tests change before opening it. NEXT either starts a
 * ContextNetManager with those values or, for an internet game without a master server, shows a
 * message and leaves the page open.
 */
#include "frontend/ContextNetOptions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frontend/ContextMessageBox.h"
#include "frontend/GuiExpandingPanel.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/MenuItemTextEntry.h"
#include "frontend/MenuItemTextSelector.h"
#include "frontend/ProfileManager.h"
#include "game/ContextNetManager.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextNetOptionsTest : public OptionPageFixture {
protected:
  ProfileData& ada() { return profiles().current(); }
  // Presses NEXT; returns the game set-up screen it started (taken off the stack before it
  // ticks: the game needs the game's resources), or null.
  ContextNetManager* pressNext() {
    // Press and release are split: the manager is on the stack after the press and has to be off
    // it before the release. The button is released even when no manager came, so that the next
    // click starts clean. The caller must delete the returned manager.
    pressAt(300.0f, -250.0f);
    auto* manager = topAs<ContextNetManager>();
    if (manager) root->removeChild(manager);
    mouseButton(false);
    return manager;
  }
};

TEST_F(ContextNetOptionsTest, ItemsDependOnTheKindOfGame) {
  // Type 3 alone differs by bFriends: a friends game asks for a keyword, an open one for a search
  // range and the expanding panel. Both offer the network wizard, which types 1 and 2 lack.
  const struct {
    int gameType;
    bool bFriends;
    bool bKeyword, bRange, bWizard;
  } cases[] = {{1, false, false, false, false},
               {2, false, false, false, false},
               {3, true, true, false, true},
               {3, false, false, true, true}};
  for (const auto& c : cases) {
    ContextNetOptions* page = open(new ContextNetOptions(c.gameType, c.bFriends));
    EXPECT_EQ(childrenOf<MenuItemTextEntry>(page).empty(), !c.bKeyword) << c.gameType << c.bFriends;
    // The difficulty selector is there for each kind of game; the search range adds the second.
    EXPECT_EQ(childrenOf<MenuItemTextSelector>(page).size(), c.bRange ? 2u : 1u) << c.gameType << c.bFriends;
    EXPECT_EQ(childrenOf<GuiExpandingPanel>(page).empty(), !c.bRange) << c.gameType << c.bFriends;
    EXPECT_EQ(page->pNetworkWizardButton != nullptr, c.bWizard) << c.gameType << c.bFriends;
    page->bDone = 1;
    frame();
  }
}

// Without the hero switch the selector offers two difficulties and a stored 2 becomes 1.
TEST_F(ContextNetOptionsTest, DifficultyRangeFollowsTheHeroSwitch) {
  const struct {
    // With the switch off, 2 is cut to 1 while 0 is in range and stays. With it on, 2 is kept.
    int32_t heroSwitch, before, after, maximum;
  } cases[] = {{0, 2, 1, 1}, {1, 2, 2, 2}, {0, 0, 0, 1}};
  for (const auto& c : cases) {
    ada().unlockableEnabled[ContextNetOptions::HERO_SWITCH] = c.heroSwitch;
    ada().difficulty = c.before;
    ContextNetOptions* page = open(new ContextNetOptions(2, false));
    EXPECT_EQ(ada().difficulty, c.after);
    EXPECT_EQ(childrenOf<MenuItemTextSelector>(page).front()->maximum, c.maximum);
    // One step up on the difficulty: 0 becomes 1 in the last case, and the other two already stand
    // at their maximum and stay there.
    clickAt(104.0f, 100.0f);
    EXPECT_EQ(ada().difficulty, c.maximum);
    page->bDone = 1;
    frame();
  }
}

TEST_F(ContextNetOptionsTest, FriendsGameNeedsAKeyword) {
  // A loopback address, enough to count as a known master server; without one an internet game
  // ends in a message.
  settings().masterServerAddress = NetAddress(0x7F000001u, 9);
  ContextNetOptions* page = open(new ContextNetOptions(3, true));
  frame();
  EXPECT_TRUE(page->pNextButton->bDisabled);
  EXPECT_EQ(pressNext(), nullptr);
  // The pointer is put on the text entry before typing.
  pointAt(0.0f, 50.0f);
  type(SDL_SCANCODE_Q);
  frame();
  EXPECT_STREQ(settings().netKeyword, "q");
  EXPECT_FALSE(page->pNextButton->bDisabled);
  // Together with the "q" this is 21 characters, more than the keyword may hold, so the surplus is
  // dropped.
  for (int i = 0; i < 20; ++i) type(SDL_SCANCODE_Z);
  EXPECT_EQ(std::strlen(settings().netKeyword), size_t(ContextNetOptions::KEYWORD_LENGTH));
  ContextNetManager* manager = pressNext();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->gameType, 3);
  EXPECT_TRUE(manager->bFriendsGame);
  EXPECT_EQ(ContextNetManager::keyword, std::string(settings().netKeyword));
  delete manager;
}

// No address is set here, so NEXT must neither finish the page nor leave a manager behind.
TEST_F(ContextNetOptionsTest, InternetGameWithoutMasterServerShowsTheMessage) {
  ContextNetOptions* page = open(new ContextNetOptions(3, false));
  pressAt(300.0f, -250.0f);
  mouseButton(false);
  auto* box = dynamic_cast<ContextMessageBox*>(top());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, qov->language->get(TextId::NETGAMESUNAVAILABLE));
  EXPECT_TRUE(box->title.empty());
  EXPECT_FALSE(page->bDone);
  EXPECT_EQ(ContextNetManager::getCurrent(), nullptr);
}

// "Ignore ongoing games" answers only once its panel is open; NEXT hands every choice and the
// record's network settings to the game set-up screen.
TEST_F(ContextNetOptionsTest, NextStartsTheGameWithTheChosenSettings) {
  settings().masterServerAddress = NetAddress(0x7F000001u, 9);
  settings().maxPlayers = 3;
  settings().netSearchRange = 1;
  settings().location[0] = 1.0f;
  settings().location[2] = 0.0f;
  ContextNetOptions* page = open(new ContextNetOptions(3, false));
  clickAt(-103.0f, -100.0f);
  EXPECT_FALSE(page->bDoNotMatch) << "the panel is still closed";
  // The height works out as -100 + 80 - 10 = -30, the part of the closed panel that opens it. The
  // same click at (-103, -100) that did nothing before then ticks the checkbox.
  clickAt(0.0f, -100.0f + 80.0f - 10.0f);
  frame();
  clickAt(-103.0f, -100.0f);
  EXPECT_TRUE(page->bDoNotMatch);
  ContextNetManager* manager = pressNext();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(top(), screen) << "the options went with their NEXT";
  EXPECT_EQ(app->activeNetManager, manager);
  EXPECT_EQ(manager->gameType, 3);
  EXPECT_FALSE(manager->bFriendsGame);
  EXPECT_TRUE(manager->bDoNotMatch);
  // Name, address, player limit, range and location are static members of the manager class, while
  // the game type and the two flags belong to the object.
  EXPECT_EQ(ContextNetManager::playerName, "Ada");
  EXPECT_EQ(ContextNetManager::masterServerAddress, NetAddress(0x7F000001u, 9));
  EXPECT_EQ(ContextNetManager::maxPlayers, 3);
  EXPECT_EQ(ContextNetManager::searchRange, 1);
  EXPECT_EQ(ContextNetManager::location.x, 1.0f);
  delete manager;
  EXPECT_NE(log().find("Starting net manager for gametype 3, bFriendsGame=0, bDoNotMatch=1"), std::string::npos);
}

TEST_F(ContextNetOptionsTest, BackLeavesWithoutAGame) {
  open(new ContextNetOptions(1, false));
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen);
  EXPECT_EQ(ContextNetManager::getCurrent(), nullptr);
}

}  // namespace
