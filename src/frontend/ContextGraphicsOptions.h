#pragma once
// The graphics options page: detail, and in the "ADVANCEDOPTIONS" panel the video mode, the
// frame-rate limit and the display flags. Leaving the page for good applies the settings.
#include "frontend/ContextMenuScreen.h"

class MenuItemTextSelector;

class ContextGraphicsOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextGraphicsOptions)
public:
  ContextGraphicsOptions();
  ~ContextGraphicsOptions() override;

  void onExit(bool bFinal) override;

  MenuItemTextSelector* videoModeItem = nullptr;
};
