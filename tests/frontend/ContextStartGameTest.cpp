/*
 * Checks the table behind the start menu: which screen NEXT opens for each choice, and which game
 * type and friends flag go with it. A test clicks a row, presses NEXT without releasing, and
 * inspects the new top screen before it ticks. The start menu stays open beneath that screen, so a
 * test that opens several menus closes both before the next case. The remaining tests cover the
 * default choice, the row hidden by the debug lock, and a choice out of range.
 */
#include "frontend/ContextStartGame.h"

#include <gtest/gtest.h>

#include "engine/Qov.h"
#include "frontend/ContextNetOptions.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/MenuItemSetValue.h"
#include "game/ContextNetManager.h"
#include "online/ContextNetTest.h"
#include "support/OptionPageFixture.h"
#include "support/TestEngine.h"

namespace {

class ContextStartGameTest : public OptionPageFixture {
protected:
  static constexpr float kChoiceX = -200.0f, kNextX = 300.0f, kBottomY = -250.0f;
  // Indexed by choice, 75 pixels apart from the top: choice 3 is at 150 - 3 * 75 = -75.
  static constexpr float kRowY[] = {150, 75, 0, -75, -150, -225};

  ContextStartGame* openMenu() {
    makeProfiles({"Ada"});
    return open(new ContextStartGame);
  }
  // Clicks the choice's item, then presses NEXT (held, so the new screen has not ticked yet).
  void chooseAndPressNext(int choice) {
    clickAt(kChoiceX, kRowY[choice]);
    pressAt(kNextX, kBottomY);
  }

  ScopedEnvironment webHost{"QZ5_WEB_HOST", std::string("127.0.0.1:9")};
};

// Every choice, before and after the network wizard was completed: the screen it opens and the
// game type and bFriendsGame it hands on.
TEST_F(ContextStartGameTest, NextOpensTheScreenOfTheChoice) {
  // Choices 2 to 4 go through the wizard until it is completed, while choice 1 skips it either
  // way. Choices 3 and 4 share game type 3 and differ only in bFriendsGame.
  enum Opens { SOLO, NET_OPTIONS, WIZARD, PLAYBACK };
  const struct {
    int choice;
    bool bWizardDone;
    Opens opens;
    int gameType;
    bool bFriendsGame;
  } cases[] = {
      {0, false, SOLO, 0, false},        {1, false, NET_OPTIONS, 1, false}, {2, false, WIZARD, 2, false},
      {3, false, WIZARD, 3, true},       {4, false, WIZARD, 3, false},      {5, false, PLAYBACK, 4, false},
      {1, true, NET_OPTIONS, 1, false},  {2, true, NET_OPTIONS, 2, false},  {3, true, NET_OPTIONS, 3, true},
      {4, true, NET_OPTIONS, 3, false},
  };
  // The playback row exists only while the lock is off, and the row for choice 5 clicks it.
  qov->bDebugLocked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "choice " << c.choice << " wizard " << c.bWizardDone);
    settings().bNetWizardDone = c.bWizardDone;
    ContextStartGame* menu = openMenu();
    chooseAndPressNext(c.choice);
    EXPECT_EQ(menu->selectedChoice, c.choice);
    ASSERT_NE(top(), menu);
    // NEXT puts the new screen above this menu instead of replacing it, unlike the solo menu's
    // NEXT.
    EXPECT_FALSE(menu->bDone);
    EXPECT_NE(log().find(testing::PrintToString(c.gameType).insert(0, "Starting net manager for gametype ") +
                         ", bFriendsGame=" + (c.bFriendsGame ? "1" : "0")),
              std::string::npos);
    switch (c.opens) {
      case SOLO:
        EXPECT_NE(topAs<ContextSoloMenu>(), nullptr);
        break;
      case NET_OPTIONS: {
        auto* options = topAs<ContextNetOptions>();
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->gameType, c.gameType);
        EXPECT_EQ(options->bFriendsGame, c.bFriendsGame);
        break;
      }
      case WIZARD:
        EXPECT_NE(dynamic_cast<ContextNetTest*>(top()), nullptr);
        break;
      case PLAYBACK: {
        auto* manager = topAs<ContextNetManager>();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->gameType, ContextNetManager::GAME_PLAYBACK);
        EXPECT_FALSE(manager->bFriendsGame);
        EXPECT_FALSE(manager->bDoNotMatch);
        EXPECT_EQ(app->activeNetManager, manager);
        break;
      }
    }
    // Released before both screens are closed, so the next case begins with the button up.
    mouseButton(false);
    // Back to the main menu's place: close both screens.
    top()->bDone = 1;
    menu->bDone = 1;
    frame();
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(app->activeNetManager, nullptr) << "a retired game set-up screen unregisters itself";
  }
}

TEST_F(ContextStartGameTest, NextWithoutAChoiceStartsTheSoloPathOncePerPress) {
  ContextStartGame* menu = openMenu();
  pressAt(kNextX, kBottomY);
  EXPECT_NE(topAs<ContextSoloMenu>(), nullptr);
  // The fixture's screen, the start menu and the solo menu.
  EXPECT_EQ(root->countChildren(), 3u);
  mouseButton(false);
  frames(3);
  EXPECT_EQ(root->countChildren(), 3u) << "holding the button opens nothing more";
  EXPECT_EQ(menu->selectedChoice, 0);
}

TEST_F(ContextStartGameTest, DebugLockHidesThePlayback) {
  for (bool bLocked : {true, false}) {
    qov->bDebugLocked = bLocked;
    ContextStartGame* menu = openMenu();
    int choices = 0;
    // Counts only the choice items; NEXT and the other children fail the cast and add 0.
    for (BasicLink* child = menu->firstChild; child; child = child->next)
      choices += dynamic_cast<MenuItemSetValue*>(QovBase::fromLink(child)) != nullptr;
    EXPECT_EQ(choices, bLocked ? 5 : 6);
    menu->bDone = 1;
    frame();
  }
}

TEST_F(ContextStartGameTest, ASelectionOutsideTheTableIsFatal) {
  ContextStartGame* menu = openMenu();
  // Turns a fatal error into an exception, which lets the test observe it and carry on.
  ErrorManager::setThrowForTests(true);
  // One past the last valid index, the smallest value that must be refused.
  menu->selectedChoice = ContextStartGame::CHOICE_COUNT;
  EXPECT_THROW(frame(), FatalError);
  // Back in range, so a later frame of this menu does not raise the error again.
  menu->selectedChoice = 0;
}

}  // namespace
