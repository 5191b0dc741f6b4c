/*
 * Exercises the console by calling executeCommand, print and render directly, with no key events.
 * Commands act on the shared engine's debug level, timer and lock, while their messages go to the
 * console's lines and the log. The engine must exist and its lock be set before the Console is
 * built, because the console settles bEnabled at that point.
 */
#include "engine/Console.h"

#include <gtest/gtest.h>

#include "graphics/FontGDI.h"
#include "support/GraphicsTestEngine.h"
#include "support/TestEngine.h"

namespace {

class ConsoleTest : public ::testing::Test {
protected:
  ConsoleTest() { t.engine->bDebugLocked = false; }
  TestEngine t;
};

TEST_F(ConsoleTest, CommandsTable) {
  Console console;
  // Extra spaces before the number are skipped and text after its digits is ignored, so "debug
  // 7abc" gives 7.
  struct Case {
    const char* command;
    int debugLevel;
  } levels[] = {{"debug 3", 3}, {"debug    5", 5}, {"debug 7abc", 7}};
  for (const Case& c : levels) {
    console.executeCommand(c.command);
    EXPECT_EQ(c.debugLevel, t.engine->debugLevel) << c.command;
  }
  t.engine->timer.last = 5.0;
  // The argument is the period itself, not a rate: 0.02 is stored as it stands.
  console.executeCommand("fps 0.02");
  EXPECT_DOUBLE_EQ(0.02, t.engine->timer.period);
  EXPECT_EQ(t.engine->timer.last, t.engine->timer.prev);
  // Locking later leaves bEnabled true for a console that was built unlocked.
  console.executeCommand("rel 1");
  EXPECT_TRUE(t.engine->bDebugLocked);
  EXPECT_TRUE(console.bEnabled);
  // A missing argument or a trailing space makes a command unknown, so "error " is not fatal. The
  // empty command adds no line, which leaves two.
  console.executeCommand("debug");
  console.executeCommand("error ");
  console.executeCommand("");
  ASSERT_EQ(2u, console.lines.size());
  EXPECT_EQ("Unknown command: debug", console.lines[0]);
  EXPECT_EQ("Unknown command: error ", console.lines[1]);
  EXPECT_NE(std::string::npos, t.logText().find("> Unknown command: error "));
}

TEST_F(ConsoleTest, ErrorAndCrashAreFatal) {
  Console console;
  for (auto [command, message] : {std::pair{"error", "Error requested."}, std::pair{"crash", "Crash requested."}}) {
    try {
      console.executeCommand(command);
      FAIL() << command;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(message));
      EXPECT_NE(std::string::npos, std::string(e.what()).find("Console::executeCommand"));
    }
  }
}

TEST_F(ConsoleTest, ViewFollowsNewLinesUntilScrolledUp) {
  Console console;
  EXPECT_EQ(-1, console.scrollLine);
  for (int i = 0; i < 5; i++) console.print("line %d", i);
  EXPECT_EQ(4, console.scrollLine);
  console.scrollLine = 2;
  console.print("more");
  EXPECT_EQ(2, console.scrollLine);
  // After "more" the newest index is 5; a view standing there moves on to 6.
  console.scrollLine = 5;
  console.print("follow");
  EXPECT_EQ(6, console.scrollLine);
}

TEST(ConsoleLockTest, DebugLockAtStartDisablesIt) {
  TestEngine t;
  t.engine->bDebugLocked = true;
  Console console;
  EXPECT_FALSE(console.bEnabled);
}

// The open console shows the input line at the bottom and the 41 newest lines above it.
TEST(ConsoleRenderTest, ShowsFortyOneLinesAboveTheInputLine) {
  GraphicsTestEngine g;
  g.t.engine->bDebugLocked = false;
  FontGDI font;
  g.t.engine->debugFont = &font;
  Console console;
  for (int i = 0; i < 100; i++) console.print("line %d", i);
  console.bOpen = true;
  g.graphics->clear(0xFF000000);
  console.render();
  std::vector<uint32_t> pixels = g.grab();
  // The font is a local destroyed before g, so the engine must not keep its address.
  g.t.engine->debugFont = nullptr;
  int h = g.height();
  auto rowLit = [&](int top) { return !findLit(pixels, g.width(), 0, top, g.width(), top + 10).empty(); };
  EXPECT_TRUE(rowLit(h - 12));               // input line
  EXPECT_TRUE(rowLit(h - 22));               // line 99
  EXPECT_TRUE(rowLit(h - 22 - 40 * 10));     // line 59
  EXPECT_FALSE(rowLit(h - 22 - 41 * 10));    // line 58 is not drawn
  EXPECT_TRUE(findLit(pixels, g.width(), 0, 0, 8, h - 22).empty());  // output lines start at x = 8
}

}  // namespace
