#include "frontend/MenuItemWebLink.h"

#include <filesystem>

#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextMessageBox.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/ScreenHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "platform/shell/ShellExecute.h"

MenuItemWebLink::MenuItemWebLink(float x, float y, float z, std::string caption, std::string hint)
    : MenuItemButton(x, y, z, std::move(caption), std::move(hint)) {}

MenuItemWebLink::~MenuItemWebLink() = default;

void MenuItemWebLink::onClick() {
  MenuItem::onClick();
  if (!url.empty() && !isShellOpenerAvailable()) {
    auto* box = new ContextMessageBox;
    box->title = screens::text(TextId::CANNOTOPEN);
    box->text = cannotOpenText(url);
    box->build();
    screens::open(this, box);
    return;
  }
  if (application) application->exitUrl = url;
  ContextManager* root = gui::rootContextOf(this);
  if (root) root->quitRequested = 1;
}

std::string MenuItemWebLink::cannotOpenText(const std::string& url, int language) {
  const bool bPage = url.find("://") != std::string::npos;
  std::string where = url;
  if (!bPage) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(url, error);
    if (!error) where = full.lexically_normal().string();
  }
  const int id = bPage ? TextId::CANNOTOPENPAGE : TextId::CANNOTOPENFILE;
  std::string text = language < 0 ? screens::text(id) : qov->language->get(language, id);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, where);
  return text;
}
