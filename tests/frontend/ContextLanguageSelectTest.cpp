#include "frontend/ContextLanguageSelect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/GameWiring.h"
#include "frontend/GuiHelpers.h"
#include "frontend/LanguageFlag.h"
#include "frontend/Loader.h"
#include "graphics/TextLabel.h"
#include "support/GameHookTables.h"
#include "support/MenuScreenFixture.h"

namespace {

class ContextLanguageSelectTest : public MenuScreenFixture {
protected:
  GameHookTables savedHooks;
};

TEST_F(ContextLanguageSelectTest, FlagsInAColumnPointerLeftAndNoEscape) {
  GameHookTables::clearAll();
  GameWiring::install();
  EXPECT_EQ(Loader::createLanguageSelect, &ContextLanguageSelect::create);
  EXPECT_EQ(ContextLanguageSelect::createLanguageFlag, &LanguageFlag::create);
  ContextLanguageSelect::createLanguageFlag = [](int language) -> QovBase* {
    return new TextLabel(0, 0, 0, std::to_string(language), gui::font("fontSmall"), 0xFFFFFFFF);
  };
  auto* languages = static_cast<ContextLanguageSelect*>(ContextLanguageSelect::create());
  open(languages);
  std::vector<float> ys;
  for (BasicLink* child = languages->firstChild; child; child = child->next)
    ys.push_back(static_cast<Renderable*>(QovBase::fromLink(child))->position.y);
  EXPECT_EQ(ys, (std::vector<float>{150, 75, 0, -75, -150}));
  EXPECT_NEAR(languages->pointer.x, -200.0f, 1.0f);
  EXPECT_NEAR(languages->pointer.y, 0.0f, 1.0f);
  EXPECT_EQ(languages->clearColor, ContextLanguageSelect::CLEAR_COLOUR);
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(top(), languages);
}

}  // namespace
