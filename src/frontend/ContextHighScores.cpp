/*
 * Draws the score table with direct font calls each frame instead of child items. Column texts are
 * cached beside the row and language they were made from, and shownRow() compares these with the
 * current ones before it reuses a text. The tick derives one pulsing colour from the screen time,
 * and rendering gives it to the newest row. Drawing needs the application, its settings record and
 * its profile manager to exist.
 */
#include "frontend/ContextHighScores.h"

#include <cmath>
#include <cstring>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"

#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "graphics/FontQuad.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/ContextHighscoreTable.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextHighScores, ContextMenuScreen);

namespace {
// Rows are compared bytewise: no padding may hide between the fields.
static_assert(sizeof(HighScoreRow) == HighScoreRow::STORED_SIZE);
// Rows go downwards, which puts the tenth at 150 - 30 * 9 = -120.
constexpr float kTopRowY = 150.0f, kRowStep = 30.0f;
constexpr float kNameX = -250.0f, kWaveX = 100.0f, kScoreX = 250.0f;
constexpr int32_t kNameAlignment = 0x102, kRightAlignment = FontQuad::ALIGN_RIGHT;
}  // namespace

ContextHighScores::ContextHighScores() {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  const int halfW = gui::screenWidth() / 2, halfH = gui::screenHeight() / 2;
  screens::addTitle(this, TextId::HIGHSCORES);
  pMoreOptionsButton =
      screens::addButton<MenuItemButton>(this, float(halfW - 148), float(50 - halfH), TextId::HIGHSCOREOPTIONSDOTS);
  screens::addButton<MenuItemBack>(this, float(100 - halfW), float(50 - halfH), TextId::OK, 160);
}

ContextHighScores::~ContextHighScores() = default;

uint32_t ContextHighScores::highlightAt(double time) {
  // Moves the sine from -1..1 to the 0..1 that a blend factor needs. At 16 radians a second the
  // colour pulses about 2.5 times a second, starting halfway between the greens.
  const double t = 0.5 * std::sin(16.0 * time) + 0.5;
  return lerpColor(HIGHLIGHT_FROM, HIGHLIGHT_TO, float(t));
}

ContextHighScores::RowTexts ContextHighScores::rowTexts(const HighScoreRow& row) {
  RowTexts texts;
  texts.name = row.getName();
  if (texts.name.empty()) texts.name = "...";
  // The progress field holds either a wave number or the marker for a won game, so the marker must
  // be tested before the number is formatted.
  texts.wave = row.progress == HighScoreRow::PROGRESS_WON ? screens::text(TextId::HIGHSCOREWON)
                                                          : stringFormat("%d", row.progress);
  texts.score = formatThousands(row.score);
  return texts;
}

uint32_t ContextHighScores::rowColour(int row) const {
  // When newestHighScoreRow matches no row index, the whole table stays white.
  return row == application->profileManager->newestHighScoreRow ? highlightColor : 0xFFFFFFFF;
}

const ContextHighScores::RowTexts& ContextHighScores::shownRow(int i) {
  QOV_ASSERT(i >= 0 && i < ROW_COUNT);
  const HighScoreRow& row = application->hstRecord->highScores[i];
  ShownRow& shown = shownRows[i];
  // With no language object the value is -1, which still differs from the cache's initial -2. The
  // first call therefore makes the texts even for a row whose bytes equal those of the fresh cache
  // entry.
  const int language = qov->language ? qov->language->currentLanguage : -1;
  if (shown.language != language || std::memcmp(&shown.row, &row, sizeof(row)) != 0) {
    shown.row = row;
    shown.language = language;
    shown.texts = rowTexts(row);
  }
  return shown.texts;
}

void ContextHighScores::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  highlightColor = highlightAt(time);
  if (pMoreOptionsButton->wasClicked()) screens::open(this, new ContextHighscoreTable);
}

void ContextHighScores::renderContents() {
  ContextMenuScreen::renderContents();
  FontQuad* font = gui::font("fontMedium");
  for (int i = 0; i < ROW_COUNT; ++i) {
    const float y = kTopRowY - kRowStep * float(i);
    const uint32_t colour = rowColour(i);
    const RowTexts& texts = shownRow(i);
    font->print(kNameX, y, 0.0f, colour, kNameAlignment, texts.name);
    font->print(kWaveX, y, 0.0f, colour, kRightAlignment, texts.wave);
    font->print(kScoreX, y, 0.0f, colour, kRightAlignment, texts.score);
  }
}
