#pragma once
// The first controls page: the first player's key bindings, the chat key, the two fixed keys
// (shown only), sensitivity and the mouse-button swap, and the button to the second player's
// page. Leaving the page for good applies the settings (the mouse speed).
#include "frontend/ContextMenuScreen.h"

class MenuItemButton;

class ContextControlsOptions : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextControlsOptions)
public:
  static constexpr int ITEM_WIDTH = 192;
  static constexpr float COLUMN_INSET = 146.0f;

  ContextControlsOptions();
  ~ContextControlsOptions() override;

  void onExit(bool bFinal) override;
  void tickContents(double time, double dt) override;

  // One player's six key binding items in a column at x (player 0 or 1) with their captions
  // placed as given.
  static void addPlayerBindings(QovBase* page, float x, int player, int captionLocation);

  MenuItemButton* pPlayer2Button = nullptr;

private:
  void addFixedControl(float x, float y, int captionId, int hintId, const std::string& keyText);
};
