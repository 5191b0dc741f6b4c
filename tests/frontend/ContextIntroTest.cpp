/*
 * Tests the intro's timeline without waiting for it. The fixture builds an application around the
 * widget fixture's root and fonts, opens the intro and runs one frame. The tests then set the
 * intro's clock and step length by hand, tick it and count the children it has created, or read
 * the target of the root's screen wipe.
 */
#include "frontend/ContextIntro.h"

#include <gtest/gtest.h>

#include "frontend/ContextScroller.h"
#include "frontend/GameApplication.h"
#include "frontend/GameLogo.h"
#include "frontend/ScreenWipe.h"
#include "graphics/TextLabel.h"
#include "support/WidgetFixture.h"

namespace {

// The intro's timeline driven by setting its clock: an event fires in the tick whose step
// covers its time, exactly once.
class ContextIntroTest : public WidgetFixture {
protected:
  // The application gets its root and fonts before the intro is created and entered.
  ContextIntroTest() {
    app = std::make_unique<GameApplication>();
    app->contextManager = root;
    app->fontSmall = static_cast<FontQuad*>(qov->resourceManager->find("fontSmall"));
    app->fontMedium = static_cast<FontQuad*>(qov->resourceManager->find("fontMedium"));
    intro = new ContextIntro(nullptr);
    root->addContext(intro);
    frame();
  }
  // The root and the fonts come from outside the application, so its pointers to them are cleared
  // before it is destroyed.
  ~ContextIntroTest() override {
    app->contextManager = nullptr;
    app->fontSmall = app->fontMedium = nullptr;
    app.reset();
  }

  // t is the end of the step and dt its length: stepTo(6.2, 4.3) covers the time from 1.9 to 6.2.
  void stepTo(double t, double dt) {
    intro->time = t;
    intro->dt = dt;
    intro->tickContents(0.0, 0.0);
  }
  template <class T>
  int count() {
    int n = 0;
    // The cast also counts objects of classes derived from T.
    for (BasicLink* node = intro->firstChild; node; node = node->next) n += dynamic_cast<T*>(node) != nullptr;
    return n;
  }

  std::unique_ptr<GameApplication> app;
  ContextIntro* intro = nullptr;
};

TEST_F(ContextIntroTest, StartsCoveredAndSkippableWithoutPointer) {
  EXPECT_NEAR(root->screenWipe->value, 1.0f - kFrame, 1e-5f) << "covered, then opened for one frame";
  EXPECT_EQ(root->screenWipe->target, 0.0f) << "the root opens the wipe after onEnter";
  EXPECT_TRUE(intro->bSkipKeysEnd);
  EXPECT_FALSE(intro->bPointerVisible);
  EXPECT_TRUE(intro->bDeleteWhenDone);
}

TEST_F(ContextIntroTest, ALongStepFiresEveryCoveredEventOnce) {
  stepTo(1.9, 0.1);
  EXPECT_EQ(count<TextLabel>(), 0);
  stepTo(6.2, 4.3);
  EXPECT_EQ(count<TextLabel>(), 2) << "the presentation line and the copyright line";
  EXPECT_EQ(count<GameLogo>(), 1);
  stepTo(6.3, 0.1);
  EXPECT_EQ(count<GameLogo>(), 1) << "never twice";
  stepTo(15.0, 0.5);
  EXPECT_EQ(count<ContextScroller>(), 1);
  EXPECT_EQ(root->screenWipe->target, 0.0f);
  stepTo(88.0, 0.5);
  EXPECT_EQ(root->screenWipe->target, 1.0f);
}

TEST_F(ContextIntroTest, EndsOnlyAfterNinetySeconds) {
  // Exactly 90 does not end the intro yet; the clock has to pass it.
  stepTo(90.0, 0.1);
  EXPECT_FALSE(intro->bDone);
  stepTo(90.01, 0.01);
  EXPECT_TRUE(intro->bDone);
}

}  // namespace
