/*
 * Extends a click so that, after latching it and playing the sound, it marks the root's top
 * context as done; with no root or no top context the click is still latched.
 */
#include "frontend/MenuItemBack.h"

#include "engine/Context.h"
#include "frontend/ContextManager.h"
#include "frontend/GuiHelpers.h"

MenuItemBack::MenuItemBack(float x, float y, float z, std::string caption, std::string hint)
    : MenuItemButton(x, y, z, std::move(caption), std::move(hint)) {}

MenuItemBack::~MenuItemBack() = default;

void MenuItemBack::onClick() {
  MenuItem::onClick();
  ContextManager* root = gui::rootContextOf(this);
  Context* top = root ? root->getTopContext() : nullptr;
  if (top) top->bDone = 1;
}
