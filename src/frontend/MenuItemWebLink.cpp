#include "frontend/MenuItemWebLink.h"

#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"

MenuItemWebLink::MenuItemWebLink(float x, float y, float z, std::string caption, std::string hint)
    : MenuItemButton(x, y, z, std::move(caption), std::move(hint)) {}

MenuItemWebLink::~MenuItemWebLink() = default;

void MenuItemWebLink::onClick() {
  MenuItem::onClick();
  if (application) application->exitUrl = url;
  ContextManager* root = gui::rootContextOf(this);
  if (root) root->quitRequested = 1;
}
