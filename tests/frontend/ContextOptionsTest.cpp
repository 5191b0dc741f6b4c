/*
 * Opens the options menu and follows its buttons to the screens they lead to, by clicking at fixed
 * positions and looking at the top of the stack. It also covers the lookup of screens by class
 * name and the moments at which the settings record is written to disk. The save test compares the
 * stored bytes with the record in memory, so it notices a change in any stored field.
 */
#include "frontend/ContextOptions.h"

#include <gtest/gtest.h>

#include "engine/Qov.h"
#include "frontend/HstRecord.h"
#include "frontend/ContextCredits.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ScreenHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/ContextNetTest.h"
#include "online/ContextOnlineHelp.h"
#include "support/MenuScreenFixture.h"
#include "support/TestEngine.h"
#include "support/UserFiles.h"

namespace {

class ContextOptionsTest : public MenuScreenFixture {
protected:
  // Set after the base fixture is built but before the test body, so screens opened by a test find
  // it.
  ScopedEnvironment webHost{"QZ5_WEB_HOST", std::string("127.0.0.1:9")};
};

TEST_F(ContextOptionsTest, LanguageItemOnlyInMultilanguageMode) {
  for (bool bMulti : {false, true}) {
    qov->bMultilanguage = bMulti;
    auto* options = open(new ContextOptions);
    EXPECT_EQ(options->languageButton != nullptr, bMulti);
    // The help button keeps its place whether or not the language button is there.
    EXPECT_EQ(options->helpButton->position, Vec3(0.0f, -250.0f, 0.0f));
    options->bDone = 1;
    frame();
  }
}

TEST_F(ContextOptionsTest, ChangingTheLanguageAsksForARestart) {
  qov->bMultilanguage = true;
  qov->defaultLanguage = Language::GERMAN;
  const int before = qov->language->currentLanguage;
  auto* options = open(new ContextOptions);
  clickAt(0.0f, -150.0f);
  auto* box = dynamic_cast<ContextMessageBox*>(top());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title, qov->language->get(TextId::CHANGELANGUAGE));
  EXPECT_EQ(box->text, "Please restart the game|and select your new language.");
  // The three are the fixture's screen, the options and the message box.
  EXPECT_EQ(root->countChildren(), 3u) << "one message";
  // The choice is only cleared for the next start; the language in use does not change during the
  // session.
  EXPECT_EQ(qov->defaultLanguage, -1);
  EXPECT_EQ(qov->language->currentLanguage, before);
  EXPECT_NE(options, nullptr);
}

TEST_F(ContextOptionsTest, WizardAndHelpOpenTheirScreens) {
  auto* options = open(new ContextOptions);
  // Only a press, so that the wizard can be taken off the stack and deleted before the button is
  // released.
  pressAt(0.0f, -100.0f);
  EXPECT_NE(dynamic_cast<ContextNetTest*>(top()), nullptr);
  Context* wizard = top();
  root->removeChild(wizard);
  delete wizard;
  mouseButton(false);
  clickAt(0.0f, -250.0f);
  EXPECT_NE(dynamic_cast<ContextOnlineHelp*>(top()), nullptr);
  top()->bDone = 1;
  frame();
  clickAt(-300.0f, -250.0f);
  frame();
  EXPECT_EQ(top(), screen);
  EXPECT_NE(options, nullptr);
}

// The caller owns the screen it gets. An unknown name gives null and a warning in the log instead
// of a failure.
TEST_F(ContextOptionsTest, ScreensByClassName) {
  Context* credits = screens::createByName("ContextCredits");
  ASSERT_NE(credits, nullptr);
  EXPECT_NE(dynamic_cast<ContextCredits*>(credits), nullptr);
  delete credits;
  EXPECT_EQ(screens::createByName("ContextNoSuchScreen"), nullptr);
  EXPECT_NE(log().find("WARNING: The screen 'ContextNoSuchScreen' does not exist."), std::string::npos);
  EXPECT_EQ(screens::createByName("CurrentPlayerWidget"), nullptr) << "not a registered screen";
}

// Coming back from an options page and leaving the menu put the settings on disk; without them
// a crash would lose every change of the session.
TEST_F(ContextOptionsTest, LeavingAPageOrTheMenuSavesTheSettings) {
  auto* options = open(new ContextOptions);
  // Changed in memory only, so the file can match only after a save.
  settings().soundVolume = 3;
  auto* page = new ContextCredits;
  root->addContext(page);
  frame();
  EXPECT_NE(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), settings().toBytes()) << "not while the page is open";
  page->bDone = 1;
  frames(2);
  EXPECT_EQ(top(), options);
  EXPECT_EQ(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), settings().toBytes());

  // A second, different change, because the file written above would otherwise still match and
  // hide a missing save.
  settings().musicVolume = 4;
  options->bDone = 1;
  frames(2);
  EXPECT_EQ(storedRecord("QZ5.hst", HstRecord::STORED_SIZE), settings().toBytes());
}

}  // namespace
