#pragma once
// The options menu: a column of buttons that each open an options page or tool (the language
// item only in multilanguage mode, where it asks for a restart), help and back.
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextOptions)
public:
  ContextOptions();
  ~ContextOptions() override;

  void tickContents(double time, double dt) override;
  // Coming back from an options page, and leaving the menu, write the settings and profiles.
  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;

  MenuItemButton* gameplayButton = nullptr;
  MenuItemButton* controlsButton = nullptr;
  MenuItemButton* graphicsButton = nullptr;
  MenuItemButton* soundButton = nullptr;
  MenuItemButton* netWizardButton = nullptr;
  MenuItemButton* languageButton = nullptr;  // null without multilanguage mode
  MenuItemButton* helpButton = nullptr;

private:
  void changeLanguage();
};
