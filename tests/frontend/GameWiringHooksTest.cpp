// Start-up installs every hook of every table in one place: none is left null.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/GameWiring.h"
#include "frontend/ScreenWipe.h"
#include "language/Language.h"
#include "platform/dinput8/TypedText.h"
#include "support/ArchiveStartup.h"
#include "support/GameHookTables.h"

TEST(GameWiringHooksTest, InstallFillsEveryEntryOfEveryTable) {
  GameHookTables saved;
  GameHookTables::clearAll();
  const std::vector<std::string> before = GameHookTables::emptyEntries();
  using Entry = void (*)();
  const size_t tableEntries =
      (sizeof(GameController::Hooks) + sizeof(PlayerInfo::Hooks) + sizeof(MyRootObject::Hooks) + sizeof(PlayField::Hooks)) /
      sizeof(Entry);
  ASSERT_EQ(before.size(), tableEntries + 1) << "the scan must see every cleared entry and Enemy::unlockableActive";
  GameWiring::install();
  EXPECT_EQ(GameHookTables::emptyEntries(), std::vector<std::string>{});

  // The scan names a single entry left out.
  MyRootObject::hooks.hidePointer = nullptr;
  EXPECT_EQ(GameHookTables::emptyEntries(), std::vector<std::string>{"MyRootObject::hooks[1]"});
}

class GameWiringStartupTest : public ArchiveStartup {};

// An overlay that starts or ends, and a session's STOP, clear the root context's screen fade.
TEST_F(GameWiringStartupTest, OverlayHookClearsTheScreenFade) {
  loadEverything();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(GameHookTables::emptyEntries(), std::vector<std::string>{}) << "after the real start-up";
  root->screenWipe->target = 1.0f;
  MyRootObject::hooks.hidePointer();
  EXPECT_FLOAT_EQ(root->screenWipe->target, 0.0f);
}

// Typed text takes the code page of the edition's fonts: 1250 for the Polish single-language
// edition, 1252 for the others and for the multilingual edition.
TEST_F(GameWiringStartupTest, TypedTextTakesTheEditionsCodePage) {
  struct Case {
    bool bMultilanguage;
    int language;
    int codePage;
  } cases[] = {{false, Language::POLISH, 1250}, {false, Language::GERMAN, 1252}, {true, Language::POLISH, 1252}};
  for (const Case& c : cases) {
    qov->bMultilanguage = c.bMultilanguage;
    qov->singleLanguage = c.language;
    GameWiring::install();
    EXPECT_EQ(TypedText::codePage(), c.codePage) << c.bMultilanguage << " " << c.language;
  }
  TypedText::setCodePage(1252);
}
