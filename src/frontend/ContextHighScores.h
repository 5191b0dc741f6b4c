#pragma once
// The local high-score table: ten rows of name, wave reached and score, the row entered by the
// last finished game pulsing between two greens; "More options..." leads to the high-score
// options page.
#include <cstdint>
#include <string>

#include "frontend/ContextMenuScreen.h"
#include "frontend/HighScoreRow.h"
class MenuItemButton;

class ContextHighScores : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextHighScores)
public:
  enum { ROW_COUNT = 10 };
  static constexpr uint32_t HIGHLIGHT_FROM = 0xFF80FF00, HIGHLIGHT_TO = 0xFFC0FF80;

  ContextHighScores();
  ~ContextHighScores() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;

  // What a row's three columns show: the name ("..." when empty), the wave ("WIN" for a won
  // game) and the score with thousands separators.
  struct RowTexts {
    std::string name, wave, score;
  };
  static RowTexts rowTexts(const HighScoreRow& row);
  // The highlight at the screen time: a blend of the two greens by 0.5 sin(16 t) + 0.5.
  static uint32_t highlightAt(double time);
  // The colour of row i.
  uint32_t rowColour(int row) const;
  // rowTexts of the record's row i, remade only when that row or the language changed, so
  // drawing a frame formats nothing.
  const RowTexts& shownRow(int row);

  uint32_t highlightColor = 0xFFFFFFFF;
  MenuItemButton* pMoreOptionsButton = nullptr;

private:
  struct ShownRow {
    HighScoreRow row{};
    int language = -2;  // none yet
    RowTexts texts;
  };
  ShownRow shownRows[ROW_COUNT];
};
