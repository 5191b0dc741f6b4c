#pragma once
// The second controls page: the second player's six key bindings in one column.
#include "frontend/ContextMenuScreen.h"

class ContextControls2Options : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextControls2Options)
public:
  ContextControls2Options();
  ~ContextControls2Options() override;
};
