/*
 * Draws the debug picture of a running game: first the registered collision circles, then, past
 * the client check, a table of times and counters. The table is built as plain text lines with
 * positions by statisticsLines and printed by renderDebugView, so layout and drawing stay
 * separate. It is reached through a hook of GameController, which installHooks must set
 * beforehand.
 */
#include "game/GameStatistics.h"

#include "engine/BasicLinkIterator.h"
#include "engine/StringHelpers.h"
#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/ContextGameHud.h"
#include "game/GameController.h"
#include "graphics/FontQuad.h"
#include "net/ServerScope.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;

// The counter rows in drawing order, each with its label format.
struct CounterRow {
  const char* format;
  // A pointer to member lets one row read the same counter from the wave, planet and game records.
  int32_t CareerStats::*field;
};
constexpr CounterRow COUNTER_ROWS[GameStatistics::COUNTER_ROWS] = {
    {"score: %d", &CareerStats::score},
    {"shotsFired: %d", &CareerStats::shotsFired},
    {"shotsImpacted: %d", &CareerStats::shotsImpacted},
    {"missilesUsed: %d", &CareerStats::missilesUsed},
    {"livesLost: %d", &CareerStats::livesLost},
    {"powerupsSpawned: %d", &CareerStats::powerupsSpawned},
    {"powerupsCollected: %d", &CareerStats::powerupsCollected},
    {"foodSpawned: %d", &CareerStats::foodSpawned},
    {"foodCollected: %d", &CareerStats::foodCollected},
    {"coinsSpawned: %d", &CareerStats::coinsSpawned},
    {"coinsCollected: %d", &CareerStats::coinsCollected},
    {"enemiesSpawned: %d", &CareerStats::enemiesSpawned},
    {"enemiesKilled: %d", &CareerStats::enemiesKilled},
    {"largestMultikill: %d", &CareerStats::largestMultikill},
    {"wavesFlown: %d", &CareerStats::wavesFlown},
};

// The list must hold CollisionCircleRef entries, as the cast is unchecked; a reference whose
// circle is gone gives null and is skipped.
void drawCircles(QovBase* list) {
  for (BasicLinkIterator it(list); !it.bEnd; it.next())
    if (CollisionCircle* circle = static_cast<CollisionCircleRef*>(it.current)->get()) circle->debugDraw();
}

}  // namespace

void GameStatistics::statisticsLines(const GameController* gc, std::vector<Line>& out) {
  out.clear();
  out.push_back({true, stringFormat("wave time: %.3lf", gc->waveStats.playTime), 0.0f, 0.0f});
  out.push_back({true, stringFormat("planet time: %.3lf", gc->planetStats.playTime), 0.0f, -20.0f});
  out.push_back({true, stringFormat("game time: %.3lf", gc->gameStats.playTime), 0.0f, -40.0f});
  for (int k = 0; k < COUNTER_ROWS; k++) {
    // The leading :: is needed: inside the class the bare name means the row count, not the table.
    const CounterRow& row = ::COUNTER_ROWS[k];
    // Rows go down in steps of 10: row 0 lies at -100, row 14 at -240. Only the wave column
    // carries the label.
    const float y = -100.0f - 10.0f * static_cast<float>(k);
    out.push_back({false, stringFormat(row.format, gc->waveStats.*row.field), 0.0f, y});
    out.push_back({false, stringFormat("%d", gc->planetStats.*row.field), -100.0f, y});
    out.push_back({false, stringFormat("%d", gc->gameStats.*row.field), -150.0f, y});
  }
}

void GameStatistics::renderDebugView(GameController* gc) {
  drawCircles(&gc->enemyCircles);
  drawCircles(&gc->playerCircles);
  // Opened after the circles are drawn, so the return below holds back the statistics alone.
  ServerScope scope;
  if (scope.isClient) return;
  FontQuad* small = ContextGameHud::findFont(ContextGameHud::FONT_SMALL);
  FontQuad* tiny = ContextGameHud::findFont(ContextGameHud::FONT_TINY);
  // statisticsLines clears the vector first, so no text of the last frame survives, while its
  // storage is kept.
  static std::vector<Line> lines;  // reused from frame to frame
  statisticsLines(gc, lines);
  for (const Line& line : lines)
    if (FontQuad* font = line.bSmallFont ? small : tiny) font->print(line.x, line.y, 0.0f, WHITE, 0, line.text);
}

void GameStatistics::installHooks() { GameController::hooks.renderDebugView = &GameStatistics::renderDebugView; }
