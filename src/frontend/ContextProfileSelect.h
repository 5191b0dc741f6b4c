#pragma once
// The players screen: the profiles as rows (the current one white with a marker), a click on a
// row makes it current, "Add" opens the name entry (at most eight profiles), "Delete" removes
// the current profile after a confirmation (never the last one). Drawn over the screen beneath.
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextProfileSelect : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextProfileSelect)
public:
  enum { MAX_PROFILES_SHOWN = 8 };
  // Row i spans y from ROW_TOP - 30 i - ROW_HEIGHT (excluded) to ROW_TOP - 30 i, x from -150
  // (included) to 150 (excluded).
  static constexpr float ROW_TOP = 150.0f, ROW_HEIGHT = 30.0f, ROW_LEFT = -150.0f, ROW_RIGHT = 150.0f;

  ContextProfileSelect();
  ~ContextProfileSelect() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;
  // The row under the screen point, or -1 (rows counted among the used profiles only).
  static int rowAt(float x, float y, int profileCount);

  MenuItemButton* pAddButton = nullptr;
  MenuItemButton* pDeleteButton = nullptr;
};
