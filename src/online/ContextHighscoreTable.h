#pragma once
// The high-score table's "more options" page: the world-wide tables in the browser (a web
// link that ends the program), the upload of the local scores (through the network wizard
// while it has never been completed) and the reset of the local table (after a confirmation).
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextHighscoreTable : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextHighscoreTable)
public:
  ContextHighscoreTable();
  ~ContextHighscoreTable() override;

  // Ticks the children, then acts on the reset and upload buttons.
  void tickContents(double time, double dt) override;

  MenuItemButton* resetButton = nullptr;
  MenuItemButton* uploadButton = nullptr;
};
