// The console's key handling over the real input service, fed with SDL key events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/Console.h"
#include "support/InputFixture.h"

namespace {

class ConsoleKeysTest : public ::testing::Test {
protected:
  // Debug lock off at start unless a test asks for it before creating the console.
  ConsoleKeysTest() { fixture.engine.engine->bDebugLocked = false; }

  void start() {
    input = fixture.start();
    console = std::make_unique<Console>();
  }
  // One frame: the pending events are read, then the console ticks.
  void frame() {
    fixture.frame();
    console->tick(0.0, 0.0);
  }
  // Presses the keys (all going down in one frame), then releases them (one more frame).
  void press(std::initializer_list<SDL_Scancode> keys) {
    for (SDL_Scancode key : keys) fixture.key(key, true);
    frame();
    for (SDL_Scancode key : keys) fixture.key(key, false);
    frame();
  }
  void toggle() {
    fixture.key(SDL_SCANCODE_LSHIFT, true);
    press({SDL_SCANCODE_GRAVE});
    fixture.key(SDL_SCANCODE_LSHIFT, false);
    frame();
  }
  void type(const std::string& letters) {
    for (char c : letters) {
      SDL_Scancode key = c == ' ' ? SDL_SCANCODE_SPACE
                         : c >= '0' && c <= '9' ? (c == '0' ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + c - '1'))
                                                : SDL_Scancode(SDL_SCANCODE_A + c - 'a');
      press({key});
    }
  }

  InputFixture fixture;
  QovInput* input = nullptr;
  std::unique_ptr<Console> console;
};

TEST_F(ConsoleKeysTest, LeftShiftAndGraveToggleWithoutTypingTheGrave) {
  start();
  toggle();
  EXPECT_TRUE(console->bOpen);
  EXPECT_EQ("", console->inputLine);
  press({SDL_SCANCODE_GRAVE});  // without shift it is typed
  EXPECT_EQ("`", console->inputLine);
  fixture.key(SDL_SCANCODE_RSHIFT, true);  // right shift does not toggle
  press({SDL_SCANCODE_GRAVE});
  fixture.key(SDL_SCANCODE_RSHIFT, false);
  frame();
  EXPECT_TRUE(console->bOpen);
  EXPECT_EQ("`~", console->inputLine);
  toggle();
  EXPECT_FALSE(console->bOpen);
  EXPECT_EQ("`~", console->inputLine);  // kept while closed
  // Holding both keys toggles once, not every frame.
  fixture.key(SDL_SCANCODE_LSHIFT, true);
  fixture.key(SDL_SCANCODE_GRAVE, true);
  for (int i = 0; i < 3; i++) frame();
  EXPECT_TRUE(console->bOpen);
}

TEST_F(ConsoleKeysTest, ClosedConsoleIgnoresTyping) {
  start();
  type("debug 3");
  press({SDL_SCANCODE_RETURN});
  EXPECT_EQ("", console->inputLine);
  EXPECT_EQ(0, fixture.engine.engine->debugLevel);
}

// With the debug lock on at start the console never opens, not even after "rel 0" unlocks.
TEST_F(ConsoleKeysTest, LockedAtStartNeverOpens) {
  fixture.engine.engine->bDebugLocked = true;
  start();
  toggle();
  EXPECT_FALSE(console->bOpen);
  fixture.engine.engine->bDebugLocked = false;
  toggle();
  EXPECT_FALSE(console->bOpen);
}

TEST_F(ConsoleKeysTest, TypedCommandRunsOnEnterAndEmptiesTheLine) {
  start();
  toggle();
  type("debug 3");
  EXPECT_EQ("debug 3", console->inputLine);
  press({SDL_SCANCODE_RETURN});
  EXPECT_EQ(3, fixture.engine.engine->debugLevel);
  EXPECT_EQ("", console->inputLine);
  press({SDL_SCANCODE_RETURN});  // Enter on an empty line prints nothing
  type("xy");
  press({SDL_SCANCODE_RETURN});
  ASSERT_EQ(1u, console->lines.size());
  EXPECT_EQ("Unknown command: xy", console->lines[0]);
}

TEST_F(ConsoleKeysTest, ShiftTypesCapitalsAndBackspaceRemovesOnlyWhatIsThere) {
  start();
  toggle();
  press({SDL_SCANCODE_BACKSPACE});
  EXPECT_EQ("", console->inputLine);
  fixture.key(SDL_SCANCODE_LSHIFT, true);
  press({SDL_SCANCODE_A});
  press({SDL_SCANCODE_1});
  fixture.key(SDL_SCANCODE_LSHIFT, false);
  frame();
  type("b");
  EXPECT_EQ("A!b", console->inputLine);
  press({SDL_SCANCODE_BACKSPACE});
  press({SDL_SCANCODE_BACKSPACE});
  EXPECT_EQ("A", console->inputLine);
}

// Keys going down in the same frame: only the lowest key code is typed; one held key is typed once.
TEST_F(ConsoleKeysTest, OneKeyPerTickLowestCodeFirst) {
  start();
  toggle();
  press({SDL_SCANCODE_S, SDL_SCANCODE_A});  // codes 0x1F and 0x1E
  EXPECT_EQ("a", console->inputLine);
  fixture.key(SDL_SCANCODE_D, true);
  for (int i = 0; i < 4; i++) frame();
  fixture.key(SDL_SCANCODE_D, false);
  frame();
  EXPECT_EQ("ad", console->inputLine);
}

// Page Up and Page Down move the view one line per tick while held, within the lines; Page Up
// wins when both are held.
TEST_F(ConsoleKeysTest, PageKeysScrollWhileHeldWithinTheLines) {
  start();
  for (int i = 0; i < 5; i++) console->print("line %d", i);
  toggle();
  ASSERT_EQ(4, console->scrollLine);
  struct Step {
    SDL_Scancode key;
    int frames;
    int scrollLine;
  } steps[] = {{SDL_SCANCODE_PAGEUP, 2, 2},    // the down frame and one held frame
               {SDL_SCANCODE_PAGEUP, 6, 0},    // stops at the oldest line
               {SDL_SCANCODE_PAGEDOWN, 3, 3},
               {SDL_SCANCODE_PAGEDOWN, 5, 4}};  // stops at the newest line
  for (const Step& s : steps) {
    fixture.key(s.key, true);
    for (int i = 0; i < s.frames; i++) frame();
    fixture.key(s.key, false);
    frame();
    EXPECT_EQ(s.scrollLine, console->scrollLine) << s.key << " x" << s.frames;
  }
  fixture.key(SDL_SCANCODE_PAGEUP, true);
  fixture.key(SDL_SCANCODE_PAGEDOWN, true);
  frame();
  frame();
  EXPECT_EQ(2, console->scrollLine);
  EXPECT_EQ("", console->inputLine);  // the page keys type nothing
}

TEST_F(ConsoleKeysTest, ClosedConsoleDoesNotScroll) {
  start();
  for (int i = 0; i < 5; i++) console->print("line %d", i);
  fixture.key(SDL_SCANCODE_PAGEUP, true);
  frame();
  frame();
  EXPECT_EQ(4, console->scrollLine);
}

}  // namespace
