/*
 * Checks the high score screen: how a record row becomes text, how the newest row's colour pulses
 * and how the shown rows keep up with the record. The text and colour rules are static functions
 * and are tested without opening the screen. The other tests open it, change the profiles or
 * settings behind it and run frames, since the screen picks up changes as it ticks.
 */
#include "frontend/ContextHighScores.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/StringHelpers.h"
#include "online/ContextHighscoreTable.h"
#include "support/MenuScreenFixture.h"

namespace {

class ContextHighScoresTest : public MenuScreenFixture {};

TEST_F(ContextHighScoresTest, RowColumns) {
  // An empty name shows as dots. Progress 120 still prints as a number, while 121 reads as a win.
  const struct {
    const char* name;
    int32_t progress, score;
    const char* shownName;
    const char* wave;
    const char* shownScore;
  } cases[] = {{"", 3, 0, "...", "3", "0"},
               {"Ada", 121, 1234567, "Ada", "WIN", "1,234,567"},
               {"Bob", 120, 999, "Bob", "120", "999"},
               {"Cy", 0, 1000, "Cy", "0", "1,000"}};
  for (const auto& c : cases) {
    HighScoreRow row{};
    row.setName(c.name);
    row.progress = c.progress;
    row.score = c.score;
    const ContextHighScores::RowTexts texts = ContextHighScores::rowTexts(row);
    EXPECT_EQ(texts.name, c.shownName);
    EXPECT_EQ(texts.wave, c.wave);
    EXPECT_EQ(texts.score, c.shownScore);
  }
}

TEST_F(ContextHighScoresTest, HighlightPulsesBetweenTheTwoGreens) {
  const double quarter = 3.14159265358979 / 32.0;  // sin(16 t) = 1
  EXPECT_EQ(ContextHighScores::highlightAt(quarter), ContextHighScores::HIGHLIGHT_TO);
  // The sine runs from -1 to 1 and the blend from 0 to 1: -1 gives the first green, 0 the even mix
  // expected below.
  EXPECT_EQ(ContextHighScores::highlightAt(-quarter), ContextHighScores::HIGHLIGHT_FROM);
  EXPECT_EQ(ContextHighScores::highlightAt(0.0),
            lerpColor(ContextHighScores::HIGHLIGHT_FROM, ContextHighScores::HIGHLIGHT_TO, 0.5f));
}

TEST_F(ContextHighScoresTest, OnlyTheNewestRowIsHighlighted) {
  auto* scores = open(new ContextHighScores);
  // With -1 no row index matches, so the whole table has to stay white.
  for (int newest : {-1, 0, 4}) {
    profiles().newestHighScoreRow = newest;
    frames(3);
    EXPECT_EQ(scores->highlightColor, ContextHighScores::highlightAt(scores->time));
    for (int i = 0; i < ContextHighScores::ROW_COUNT; ++i)
      EXPECT_EQ(scores->rowColour(i), i == newest ? scores->highlightColor : 0xFFFFFFFFu) << newest << " " << i;
  }
}

// The row texts are kept between frames; they follow a new score and a reset made while the
// table is open (the reset comes from the options page above it).
TEST_F(ContextHighScoresTest, ShownRowsFollowTheRecord) {
  auto* scores = open(new ContextHighScores);
  frame();
  EXPECT_EQ(scores->shownRow(0).score, "100,000");
  EXPECT_EQ(scores->shownRow(0).name, "...");
  // 2,500,000 beats the top score of 100,000 and goes in first. The other rows move down one, so
  // the last place changes from 10,000 to the 20,000 that stood above it.
  settings().insertHighScore("Ada", 2500000, HighScoreRow::PROGRESS_WON, 1, true);
  frame();
  EXPECT_EQ(scores->shownRow(0).name, "Ada");
  EXPECT_EQ(scores->shownRow(0).wave, "WIN");
  EXPECT_EQ(scores->shownRow(0).score, "2,500,000");
  EXPECT_EQ(scores->shownRow(9).score, "20,000") << "the old rows moved down";
  settings().resetHighScores();
  frame();
  EXPECT_EQ(scores->shownRow(0).name, "...");
  EXPECT_EQ(scores->shownRow(0).score, "100,000");
  EXPECT_EQ(scores->shownRow(9).score, "10,000");
}

TEST_F(ContextHighScoresTest, MoreOptionsOpensTheOptionsAndOkCloses) {
  auto* scores = open(new ContextHighScores);
  // The options open on the press, so they are checked while the button is still down. It is
  // released before the screen is closed, which leaves the later click to start with a fresh
  // press.
  pressAt(252.0f, -250.0f);
  EXPECT_NE(dynamic_cast<ContextHighscoreTable*>(top()), nullptr);
  mouseButton(false);
  top()->bDone = 1;
  frame();
  ASSERT_EQ(top(), scores);
  clickAt(-300.0f, -250.0f);
  frame();
  EXPECT_EQ(top(), screen);
}

}  // namespace
