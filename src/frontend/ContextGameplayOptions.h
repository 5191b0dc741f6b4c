#pragma once
// The gameplay options page: in-game help and allow cheats, read by the game itself; nothing
// is applied when the page closes.
#include "frontend/ContextMenuScreen.h"

class ContextGameplayOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextGameplayOptions)
public:
  ContextGameplayOptions();
  ~ContextGameplayOptions() override;
};
