/*
 * Drives the main menu by clicks and keys and checks which screen lands on top of the stack, or
 * which request reaches the application or the root. The tests mostly use the game's own menu
 * class, with a named profile made first. Two cases differ: one leaves the profile nameless to get
 * the name entry, the other opens the base class to show that its start button does nothing.
 */
#include "frontend/ContextMain.h"

#include <gtest/gtest.h>

#include "engine/ErrorManager.h"
#include "frontend/ContextCredits.h"
#include "frontend/ContextHighScores.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/ContextOptions.h"
#include "frontend/ContextProfileName.h"
#include "frontend/ContextStartGame.h"
#include "frontend/GameMainContext.h"
#include "support/MenuScreenFixture.h"

namespace {

class ContextMainTest : public MenuScreenFixture {
protected:
  // The profile has to exist before the menu opens, as a nameless one would bring up the name
  // entry over the menu and take the clicks.
  GameMainContext* openMenu() {
    makeProfiles({"Ada"});
    return open(new GameMainContext);
  }
};

// Each stacked button opens its screen on top; once that screen closes the menu is on top
// again and its next button answers.
TEST_F(ContextMainTest, StackedButtonsOpenTheirScreens) {
  GameMainContext* menu = openMenu();
  const struct {
    float y;
    RuntimeClass* opens;
  } cases[] = {{-50.0f, &ContextStartGame::classRecord},
               {-100.0f, &ContextHighScores::classRecord},
               {-150.0f, &ContextOptions::classRecord},
               {-200.0f, &ContextCredits::classRecord}};
  for (const auto& c : cases) {
    clickAt(0.0f, c.y);
    ASSERT_NE(top(), menu) << c.opens->name;
    EXPECT_TRUE(top()->getClass()->isDerivedFrom(c.opens)) << c.opens->name;
    // The three are the fixture's screen, the menu and the screen just opened; a fourth would mean
    // that one click opened two.
    EXPECT_EQ(root->countChildren(), 3u) << "one screen per click";
    top()->bDone = 1;
    frame();
    ASSERT_EQ(top(), menu);
  }
  EXPECT_NE(log().find("ContextMain::onEnter(): Main menu."), std::string::npos);
}

TEST_F(ContextMainTest, QuitClosesTheMenuWithoutAQuestion) {
  openMenu();
  clickAt(-300.0f, -250.0f);
  frame();
  EXPECT_EQ(top(), screen);
  // Leaving the menu is not the same as ending the program: the root gets no quit request here,
  // unlike in the website test.
  EXPECT_FALSE(root->quitRequested);
}

TEST_F(ContextMainTest, WebsiteStoresTheExitUrlAndEndsTheProgram) {
  openMenu();
  clickAt(300.0f, -250.0f);
  const std::string suffix = "/?src=QZ5v3.72";
  // The length is asserted first, because the subtraction below is unsigned and would wrap for a
  // shorter address.
  ASSERT_GE(app->exitUrl.size(), suffix.size());
  EXPECT_EQ(app->exitUrl.substr(0, 7), "http://");
  EXPECT_EQ(app->exitUrl.substr(app->exitUrl.size() - suffix.size()), suffix);
  EXPECT_TRUE(root->quitRequested);
}

TEST_F(ContextMainTest, EscapeAsksForConfirmation) {
  GameMainContext* menu = openMenu();
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_NE(top(), menu);
  EXPECT_NE(dynamic_cast<ContextMessageBox*>(top()), nullptr);
  EXPECT_FALSE(menu->bDone);
}

TEST_F(ContextMainTest, CtrlAltXRequestsACrashOnlyWithBothModifiers) {
  openMenu();
  // Makes a fatal error arrive as a FatalError exception, which the test can catch and read.
  ErrorManager::setThrowForTests(true);
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_X, true);  // Ctrl alone: nothing
  key(SDL_SCANCODE_X, false);
  // Ctrl is still held from above, so with Alt down the next press of X has both modifiers.
  key(SDL_SCANCODE_LALT, true);
  try {
    key(SDL_SCANCODE_X, true);
    FAIL() << "no crash requested";
  } catch (const FatalError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("Error: Crash requested.\n Function: ContextMain::tickContents()\n File: ContextMain\n Line: 81"),
              std::string::npos)
        << message;
  }
}

// A first start: the current profile has no name, so the name entry opens over the menu at once
// and cannot be escaped.
TEST_F(ContextMainTest, NamelessCurrentProfileOpensTheNameEntry) {
  GameMainContext* menu = open(new GameMainContext);
  // No click or key comes before this: opening the menu is enough to bring up the entry.
  auto* entry = topAs<ContextProfileName>();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(settings().bNameEntryAtStart, 1);
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(top(), entry);
  EXPECT_NE(menu, nullptr);
}

TEST_F(ContextMainTest, BaseMenuStartButtonOpensNothing) {
  makeProfiles({"Ada"});
  ContextMain* menu = open(new ContextMain);
  // The same spot opens the start screen in the game's menu class.
  clickAt(0.0f, -50.0f);
  EXPECT_EQ(top(), menu);
  EXPECT_EQ(settings().bNameEntryAtStart, 0);
}

}  // namespace
