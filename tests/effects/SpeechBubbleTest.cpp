/*
 * Checks how a speech bubble breaks its text into lines, sizes its frame, times its display and
 * draws itself. The layout tests use the bubble member and read lines and frame right after
 * setText(). The tests of its end and its drawing append new bubbles to the screen and tick them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/CutsceneFixture.h"
#include "effects/SpeechBubble.h"
#include "graphics/FontQuad.h"
#include "graphics/FrameSkin.h"

class SpeechBubbleTest : public CutsceneFixture {
protected:
  int widthOf(const std::string& text) { return bubble.pFont->measureText(text, nullptr).width; }
  SpeechBubble bubble{0};
};

TEST_F(SpeechBubbleTest, DisplayTimeComesFromTheDurationOrTheTextLength) {
  struct Case {
    size_t bytes;
    double duration, timeLeft;
  };
  // A positive duration is used as given. Otherwise the time is a tenth of a second per byte, but
  // at least 2.5 s: 8 bytes would give 0.8 and get 2.5, while 100 bytes get 10.
  for (const Case& c : {Case{8, 0.0, 2.5}, Case{40, 0.0, 4.0}, Case{40, 3.0, 3.0}, Case{100, -1.0, 10.0}}) {
    bubble.setText(std::string(c.bytes, 'x'), c.duration);
    EXPECT_DOUBLE_EQ(bubble.timeLeft, c.timeLeft) << c.bytes << " bytes, duration " << c.duration;
  }
}

TEST_F(SpeechBubbleTest, BarsSplitExactlyEvenPastTheWrapWidth) {
  const std::string wide(60, 'w');  // wider than a third of 800 pixels
  bubble.setText("short|" + wide + "|end", 1.0);
  ASSERT_EQ(bubble.lines.size(), 3u);
  EXPECT_EQ(bubble.lines[0], "short");
  EXPECT_EQ(bubble.lines[1], wide);
  // The last line carries a trailing space here, so code that compares lines has to allow for it.
  EXPECT_EQ(bubble.lines[2], "end ");
}

TEST_F(SpeechBubbleTest, WrapKeepsWordsWholeAndDropsTheBreakingSpaces) {
  const std::string text = "the quick brown fox jumps over the lazy dog and keeps running past the old farm gate";
  bubble.setText(text, 1.0);
  ASSERT_GT(bubble.lines.size(), 1u);
  std::string joined;
  for (const std::string& line : bubble.lines) {
    // Integer division: the wrap width is 266 pixels on a screen 800 wide.
    EXPECT_LE(widthOf(line), 800 / 3) << line;
    EXPECT_NE(line.front(), ' ') << line;
    EXPECT_NE(line.back(), ' ') << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  // Joining the lines with single spaces must give back the text, which shows that no word was
  // lost, split or repeated.
  EXPECT_EQ(joined, text);
  // Each line is as full as it can be: the next word would not fit.
  for (size_t i = 0; i + 1 < bubble.lines.size(); i++) {
    const std::string next = bubble.lines[i + 1].substr(0, bubble.lines[i + 1].find(' '));
    EXPECT_GT(widthOf(bubble.lines[i] + " " + next), 800 / 3);
  }
}

TEST_F(SpeechBubbleTest, AnOverlongWordStaysOnItsOwnLineAndWidensTheFrame) {
  const std::string word(50, 'm');
  bubble.setText("hi " + word + " there", 1.0);
  EXPECT_EQ(bubble.lines, (std::vector<std::string>{"hi", word, "there"}));
  // The word is wider than the wrap width, so the frame follows the widest line plus 20 pixels,
  // not the wrap limit.
  EXPECT_FLOAT_EQ(bubble.frame->width, float(widthOf(word) + 20));
}

TEST_F(SpeechBubbleTest, FrameIsAtLeastFortyByFortyAndGrowsWithTheLines) {
  bubble.setText("a", 1.0);
  EXPECT_FLOAT_EQ(bubble.frame->width, 40.0f);
  EXPECT_FLOAT_EQ(bubble.frame->height, 40.0f);
  bubble.setText("a|b|c|d", 1.0);
  const int h = bubble.pFont->maxHeight;
  // Each of the four lines takes the font's height plus one pixel, with 20 more for the frame and
  // a minimum of 40.
  EXPECT_FLOAT_EQ(bubble.frame->height, std::max(40.0f, float((h + 1) * 4 + 20)));
}

TEST_F(SpeechBubbleTest, EndsItselfWhenItsTimeIsUpAndAnEmptyTextVanishesAtOnce) {
  auto* timed = new SpeechBubble(1);
  screen->appendChild(timed);
  timed->setText("bye", 0.5);
  timed->tick(0.0, 0.4);
  EXPECT_FALSE(timed->bDead);
  // 0.4 + 0.2 = 0.6 s is past the 0.5 s given, so this tick ends the bubble.
  timed->tick(0.0, 0.2);
  EXPECT_TRUE(timed->bDead);

  auto* empty = new SpeechBubble(0);
  screen->appendChild(empty);
  empty->setText("shown", 5.0);
  empty->setText("", 5.0);
  EXPECT_EQ(empty->lines.size(), 1u);
  // The empty text overrides the duration of 5 s: the first tick, however short, ends the bubble.
  empty->tick(0.0, 0.01);
  EXPECT_TRUE(empty->bDead);
  frame();
}

TEST_F(SpeechBubbleTest, DrawsWithAndWithoutShadowsAndNothingWhenHidden) {
  auto* shown = new SpeechBubble(0);
  shown->setPosition(-100.0f, 0.0f, 0.0f);
  shown->setText("Over here!", 5.0);
  screen->appendChild(shown);
  frame();
  EXPECT_NE(pixelAt(-90.0f, 10.0f), 0u);
  qov->pQovGraphics->bTextShadows = true;
  frame();
  qov->pQovGraphics->bTextShadows = false;
  shown->setText("", 0.0);
  // Keeps the emptied bubble from removing itself, so that the blank pixel below shows that it
  // draws nothing, not that it has left the screen.
  shown->bAutoRemove = false;
  shown->tick(0.0, 0.01);
  render();
  EXPECT_EQ(pixelAt(-90.0f, 10.0f), 0u);
}
