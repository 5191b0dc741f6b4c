/*
 * Checks the block of text lines that holds the latest messages. addMessage logs the message,
 * splits it at bars, wraps it to wrapWidth and drops the oldest lines beyond maxLines. Each tick
 * works out one opacity for the whole block from the time since the last message, and drawing
 * stacks the lines up or down from the anchor.
 */
#include "frontend/MessageViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "engine/StringHelpers.h"
#include "support/WidgetFixture.h"

namespace {

using MessageViewerTest = WidgetFixture;
using Lines = std::deque<std::string>;

TEST_F(MessageViewerTest, KeepsTheLastMaxLinesAndLogsEveryMessage) {
  MessageViewer* viewer = add(new MessageViewer);
  EXPECT_EQ(viewer->lineStep, -16.0f) << "minus the height of fontMedium";
  EXPECT_EQ(viewer->wrapWidth, 790);
  // The format turns %%s into a literal "%s", which must come through unchanged both in the lines
  // and in the log. Eleven messages against a limit of ten push out m1.
  for (int i = 1; i <= 11; ++i) viewer->addMessage(stringFormat("m%d %%s", i));
  ASSERT_EQ(viewer->lines.size(), 10u);
  EXPECT_EQ(viewer->lines.front(), "m2 %s");
  EXPECT_EQ(viewer->lines.back(), "m11 %s");
  std::vector<std::string> log = folder.logMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "MessageViewer::addMessage(): > m1 %s"), log.end());
}

TEST_F(MessageViewerTest, SplitsAtBarsAndWrapsAtSpaces) {
  MessageViewer* viewer = add(new MessageViewer);
  viewer->maxLines = 4;
  // Two words and their space take 9 * 8 = 72 pixels, which is more than 45, so every word gets
  // its own line.
  viewer->wrapWidth = 45;  // one four-letter word of 8-pixel glyphs per line
  viewer->addMessage("one|two");
  EXPECT_EQ(viewer->lines, (Lines{"one", "two"}));
  // Adds three lines to the two present; five exceed the limit of four, so "one" goes.
  viewer->addMessage("aaaa bbbb cccc");
  EXPECT_EQ(viewer->lines, (Lines{"two", "aaaa", "bbbb", "cccc"})) << "each wrapped line counts";
}

TEST_F(MessageViewerTest, FadesDuringTheLastSecondOfFadeTime) {
  struct Case {
    double fadeTime, after;
    float opacity;
  };
  // The opacity is fadeTime minus the elapsed time, held between 0 and 1: 4.0 - 3.5 gives 0.5, and
  // 4.0 - 9.0 gives 0. A fadeTime of 0 turns fading off, as the last row shows after 100 seconds.
  const Case cases[] = {{4.0, 0.0, 1.0f}, {4.0, 3.0, 1.0f}, {4.0, 3.5, 0.5f}, {4.0, 4.0, 0.0f},
                        {4.0, 9.0, 0.0f}, {0.0, 100.0, 1.0f}};
  MessageViewer* viewer = add(new MessageViewer);
  for (const Case& c : cases) {
    viewer->fadeTime = c.fadeTime;
    viewer->addMessage("hello");
    // Moves the clock itself forward instead of waiting; the tick gets zero times, so the fade
    // must depend on this clock.
    qov->timer.last += c.after;
    viewer->tick(0.0, 0.0);
    EXPECT_FLOAT_EQ(viewer->opacity, c.opacity) << c.fadeTime << " after " << c.after;
  }
  viewer->fadeTime = 4.0;
  viewer->addMessage("again");
  viewer->tick(0.0, 0.0);
  EXPECT_EQ(viewer->opacity, 1.0f) << "a new message restores the block at once";
}

TEST_F(MessageViewerTest, AnchorBottomPutsTheNewestLineOnTheAnchorAndDimsOlderOnes) {
  // Lines one glyph wide, 16 pixels high, drawn centred (alignment 0x14) around their y.
  struct Case {
    bool anchorBottom, dimOlder;
    uint32_t at0, at16, at32, atMinus16;
  };
  // With the bottom anchor C stands at 0, B at 16 and A at 32. Without it A stands at 0, B at -16
  // and C at -32, so the points above 0 stay black. Dimming halves 0xFF to 0x7F on every line but
  // the newest, C.
  const Case cases[] = {
      {true, true, 0xFFFFFF, 0x7F7F7F, 0x7F7F7F, 0x000000},
      {true, false, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000},
      {false, true, 0x7F7F7F, 0x000000, 0x000000, 0x7F7F7F},
  };
  pointAt(300, 250);
  for (const Case& c : cases) {
    MessageViewer* viewer = add(new MessageViewer);
    viewer->alignment = 0x14;
    viewer->bAnchorBottom = c.anchorBottom;
    viewer->bDimOlder = c.dimOlder;
    for (const char* text : {"A", "B", "C"}) viewer->addMessage(text);
    frame();
    EXPECT_EQ(pixelAt(0, 0), c.at0) << c.anchorBottom << c.dimOlder;
    EXPECT_EQ(pixelAt(0, 16), c.at16) << c.anchorBottom << c.dimOlder;
    EXPECT_EQ(pixelAt(0, 32), c.at32) << c.anchorBottom << c.dimOlder;
    EXPECT_EQ(pixelAt(0, -16), c.atMinus16) << c.anchorBottom << c.dimOlder;
    // Removed with a frame in between, so that its lines do not show up in the next row's pixels.
    viewer->bDead = 1;
    frame();
  }
}

}  // namespace
