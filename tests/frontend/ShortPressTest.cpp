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
  // A press and release that both fall between two frames, then the frames of a slow machine.
  void tapBetweenFrames(SDL_Event down, SDL_Event up) {
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
    frames(2, kSlowFrame);
  }
  SDL_Event leftButton(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
  }
  SDL_Event escapeKey(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    return event;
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
    tapBetweenFrames(leftButton(true), leftButton(false));
    if (topAs<ContextOptions>()) ++opened;
    if (top() != menu) closeTop(menu);
  }
  EXPECT_EQ(opened, kTries);
}

TEST_F(ShortPressTest, ShortTapOfEscapeActsEveryTime) {
  GameMainContext* menu = openMenu();
  int asked = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    tapBetweenFrames(escapeKey(true), escapeKey(false));
    if (dynamic_cast<ContextMessageBox*>(top())) ++asked;
    if (top() != menu) closeTop(menu);
  }
  EXPECT_EQ(asked, kTries);
  EXPECT_FALSE(menu->bDone);
}

}  // namespace
