/*
 * Opens the language screen and checks its flags, the place where its pointer starts, its clear
 * colour and that Escape leaves it open.
 */
#include "frontend/ContextLanguageSelect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/LanguageFlag.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextLanguageSelectTest : public OptionPageFixture {};

TEST_F(ContextLanguageSelectTest, FlagsInAColumnPointerLeftAndNoEscape) {
  auto* languages = open(new ContextLanguageSelect);
  std::vector<int> flagLanguages;
  std::vector<float> ys;
  for (LanguageFlag* flag : childrenOf<LanguageFlag>(languages)) {
    flagLanguages.push_back(flag->language);
    ys.push_back(flag->position.y);
  }
  EXPECT_EQ(flagLanguages, (std::vector<int>{0, 1, 2, 3, 4}));
  // Five flags 75 apart around the centre: language i stands at 150 - 75 * i, so language 2 is at
  // 0.
  EXPECT_EQ(ys, (std::vector<float>{150, 75, 0, -75, -150}));
  EXPECT_NEAR(languages->pointer.x, -200.0f, 1.0f);
  EXPECT_NEAR(languages->pointer.y, 0.0f, 1.0f);
  EXPECT_EQ(languages->clearColor, ContextLanguageSelect::CLEAR_COLOUR);
  key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(top(), languages);
}

}  // namespace
