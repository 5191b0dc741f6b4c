#include "frontend/LanguageFlag.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "frontend/ContextMenuScreen.h"
#include "support/OptionPageFixture.h"

namespace {

class LanguageFlagTest : public OptionPageFixture {
protected:
  LanguageFlagTest() { qov->defaultLanguage = -1; }
};

// Any mouse button over a flag chooses its language and closes the top screen.
TEST_F(LanguageFlagTest, PressOverTheFlagChoosesItsLanguage) {
  const struct {
    int language;
    Uint8 button;
  } cases[] = {{0, SDL_BUTTON_LEFT}, {2, SDL_BUTTON_RIGHT}, {4, SDL_BUTTON_MIDDLE}};
  for (const auto& c : cases) {
    Context* page = open(new ContextMenuScreen);
    auto* flag = new LanguageFlag(c.language);
    page->appendChild(flag);
    pointAt(0.0f, 0.0f);
    EXPECT_TRUE(flag->bHovered);
    pushMouseButton(c.button, true);
    frame();
    EXPECT_EQ(qov->defaultLanguage, c.language);
    // On disk at once: a kill before the next clean exit keeps the choice.
    EXPECT_NE(readWholeFile(qov->config->fileName).find("defaultLanguage=" + std::to_string(c.language) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(page->bDone);
    pushMouseButton(c.button, false);
    frame();
    delete page;
  }
}

TEST_F(LanguageFlagTest, PressBesideTheFlagDoesNothing) {
  Context* page = open(new ContextMenuScreen);
  auto* flag = new LanguageFlag(1);
  page->appendChild(flag);
  // The flag frame is 64 x 40 around its position.
  pointAt(40.0f, 0.0f);
  EXPECT_FALSE(flag->bHovered);
  click();
  EXPECT_EQ(qov->defaultLanguage, -1);
  EXPECT_FALSE(page->bDone);
  EXPECT_EQ(top(), page);
}

}  // namespace
