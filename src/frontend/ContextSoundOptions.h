#pragma once
// The sound options page: audio quality (taken at the next start), the two volume bars (applied
// on every press) and in-game music. Leaving the page for good applies the settings.
#include "frontend/ContextMenuScreen.h"

class MenuItemVolumeBar;

class ContextSoundOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextSoundOptions)
public:
  static constexpr int32_t VOLUME_MAX = 24;

  ContextSoundOptions();
  ~ContextSoundOptions() override;

  void onExit(bool bFinal) override;

  MenuItemVolumeBar* soundVolumeItem = nullptr;
  MenuItemVolumeBar* musicVolumeItem = nullptr;
};
