#pragma once
// The help page: two web links, the documentation beside the program and the on-line help page
// of the game's web server (either ends the program, which then opens the address), and Back.
#include "frontend/ContextMenuScreen.h"

class MenuItemWebLink;

class ContextOnlineHelp : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextOnlineHelp)
public:
  ContextOnlineHelp();
  ~ContextOnlineHelp() override;

  MenuItemWebLink* documentationLink = nullptr;
  MenuItemWebLink* onlineHelpLink = nullptr;
};
