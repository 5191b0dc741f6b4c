#pragma once
// The debug view of the game's statistics (the game controller's wave, planet and game
// records, which the objects of play and the flow fill). With debug level
// bit 0x100 the controller's debug view draws every registered collision circle and, on the
// server, the three play times and three columns of counters (wave, planet, game).
#include <string>
#include <vector>

class GameController;

class GameStatistics {
public:
  // One text of the statistics columns, in the controller's camera space.
  struct Line {
    bool bSmallFont;  // the three times use "fontSmall", the counters "fontTiny"
    std::string text;
    float x, y;
  };
  static constexpr int COUNTER_ROWS = 15;

  // The statistics columns as drawn this frame, formatted anew each time.
  static void statisticsLines(const GameController* gc, std::vector<Line>& out);

  // The debug view (GameController's hook): circles on every peer, statistics on the server.
  static void renderDebugView(GameController* gc);
  static void installHooks();
};
