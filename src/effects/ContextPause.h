#pragma once
// The in-game pause screen: a panel with "resume" and "quit game" buttons over the frozen game;
// in network games the other players' pointers and names are drawn over it.
#include "effects/ContextOverlay.h"

class MenuItemButton;

class ContextPause : public ContextOverlay {
  QOV_DECLARE_CLASS(ContextPause)
public:
  ContextPause();
  ~ContextPause() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;

  MenuItemButton* pResume = nullptr;
  MenuItemButton* pQuit = nullptr;

private:
  void renderRemotePointers();
};
