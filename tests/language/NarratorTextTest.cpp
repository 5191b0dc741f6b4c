// Every story scene of every overlay stack played to its end in every language: no narrator
// text needs more lines than the narrator's three (a longer one would reach the fatal
// "Unknown messenger." of the cut-scene base).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/LateScenesFixture.h"
#include "effects/OverlayStack.h"
#include "language/Language.h"

namespace {

class NarratorTextTest : public LateScenesFixture {};

TEST_F(NarratorTextTest, EveryNarratorTextOfEveryLanguageFitsTheNarratorLines) {
  for (int language = 0; language < Language::LANGUAGE_MAX; language++) {
    qov->language->setCurrentLanguage(language);
    for (int stack = 1; stack <= OverlayStack::STACKS; stack++) {
      for (const OverlayStack::SceneEntry& entry : OverlayStack::sceneTable(stack)) {
        const std::string where = "language " + std::to_string(language) + ", stack " + std::to_string(stack) +
                                  ", " + entry.className;
        std::unique_ptr<ContextCutscene> scene(OverlayStack::createScene(entry));
        ASSERT_NE(scene, nullptr) << where;
        // Long steps: every event a step crosses fires, so every narrator call is made.
        const std::string fatal = fatalText([&] {
          scene->onEnter(true);
          runToEnd(*scene, 2.0, 600.0);
        });
        EXPECT_EQ(fatal, "") << where;
        EXPECT_TRUE(scene->bDone) << where;
      }
    }
  }
  qov->language->setCurrentLanguage(Language::ENGLISH);
}

}  // namespace
