// Clicks and key taps shorter than a frame, on the main menu at 8 frames a second: the button
// and the key go down and up again between two frames (both SDL events wait in the queue when
// the frame reads the input), and each press still acts, every time.
#include <gtest/gtest.h>

#include "frontend/ContextMessageBox.h"
#include "frontend/ContextOptions.h"
#include "frontend/GameMainContext.h"
#include "support/MenuScreenFixture.h"

namespace {

class ShortPressTest : public MenuScreenFixture {
protected:
  static constexpr double kSlowFrame = 1.0 / 8.0;
  static constexpr int kTries = 10;

  GameMainContext* openMenu() {
    makeProfiles({"Ada"});
    return open(new GameMainContext);
  }
  // Both events of a press wait in SDL's queue when the next frame reads the input; then the
  // frames of a slow machine follow.
  void clickBetweenFrames() {
    pushMouseButton(SDL_BUTTON_LEFT, true);
    pushMouseButton(SDL_BUTTON_LEFT, false);
    frames(2, kSlowFrame);
  }
  void tapBetweenFrames(SDL_Scancode key) {
    pushKey(key, true);
    pushKey(key, false);
    frames(2, kSlowFrame);
  }
  // Closes the screen on top and runs the slow frames until the menu is on top again.
  void closeTop(Context* menu) {
    top()->bDone = 1;
    frames(2, kSlowFrame);
    ASSERT_EQ(top(), menu);
  }
};

TEST_F(ShortPressTest, ShortClickOnAMenuItemActsEveryTime) {
  GameMainContext* menu = openMenu();
  pointAt(0.0f, -150.0f);  // "Options..."
  int opened = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    clickBetweenFrames();
    if (topAs<ContextOptions>()) ++opened;
    if (top() != menu) closeTop(menu);
  }
  EXPECT_EQ(opened, kTries);
}

TEST_F(ShortPressTest, ShortTapOfEscapeActsEveryTime) {
  GameMainContext* menu = openMenu();
  int asked = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    tapBetweenFrames(SDL_SCANCODE_ESCAPE);
    if (dynamic_cast<ContextMessageBox*>(top())) ++asked;
    if (top() != menu) closeTop(menu);
  }
  EXPECT_EQ(asked, kTries);
  EXPECT_FALSE(menu->bDone);
}

}  // namespace
