// The statistics columns of the debug view: three play times, then fifteen counter rows with
// the wave, planet and game values side by side.
#include <gtest/gtest.h>

#include <vector>

#include "game/GameController.h"
#include "game/GameStatistics.h"
#include "support/TestEngine.h"

namespace {

// Builds the debug lines from a controller twice, first with untouched counters and then with some
// set, and checks text, position and font. The second call reuses the same vector, and the fixed
// indices work because it is refilled and not extended.
TEST(GameStatisticsTest, ColumnsShowWavePlanetAndGame) {
  TestEngine engine;
  GameController gc;
  std::vector<GameStatistics::Line> lines;
  GameStatistics::statisticsLines(&gc, lines);
  ASSERT_EQ(lines.size(), 3u + 3u * GameStatistics::COUNTER_ROWS);
  EXPECT_EQ(lines[0].text, "wave time: 0.000");
  EXPECT_EQ(lines[2].text, "game time: 0.000");
  for (size_t i = 3; i < lines.size(); i++) EXPECT_EQ(lines[i].text.back(), '0') << lines[i].text;

  gc.waveStats.playTime = 12.3456;
  gc.planetStats.playTime = 100.0;
  gc.waveStats.coinsCollected = 7;
  gc.planetStats.coinsCollected = 70;
  gc.gameStats.coinsCollected = 700;
  gc.gameStats.wavesFlown = 12;
  GameStatistics::statisticsLines(&gc, lines);
  // After the three times, the line for a counter row and column has index 3 + 3 * row + column.
  // Row 10 starts at index 33 and lies at y = -100 - 10 * 10 = -200, with its columns at x 0, -100
  // and -150. The name stands in the wave column alone.
  struct Case {
    size_t index;
    const char* text;
    float x, y;
    bool bSmallFont;
  } cases[] = {
      {0, "wave time: 12.346", 0.0f, 0.0f, true},
      {1, "planet time: 100.000", 0.0f, -20.0f, true},
      {3, "score: 0", 0.0f, -100.0f, false},
      {3 + 3 * 10, "coinsCollected: 7", 0.0f, -200.0f, false},
      {3 + 3 * 10 + 1, "70", -100.0f, -200.0f, false},
      {3 + 3 * 10 + 2, "700", -150.0f, -200.0f, false},
      {3 + 3 * 14, "wavesFlown: 0", 0.0f, -240.0f, false},
      {3 + 3 * 14 + 2, "12", -150.0f, -240.0f, false},
  };
  for (const Case& k : cases) {
    const GameStatistics::Line& line = lines[k.index];
    EXPECT_EQ(line.text, k.text) << k.index;
    EXPECT_EQ(line.x, k.x) << k.text;
    EXPECT_EQ(line.y, k.y) << k.text;
    EXPECT_EQ(line.bSmallFont, k.bSmallFont) << k.text;
  }
}

}  // namespace
