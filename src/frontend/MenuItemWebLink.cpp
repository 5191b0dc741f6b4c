/*
 * Ends the program with a URL left to open, or explains in a message box where the target can be
 * found. onClick chooses between the two by asking whether the platform has an opener.
 * cannotOpenText supplies the box's text, while desktopNotice builds a UTF-8 message for use
 * outside the game's own drawing. Both pick their wording by whether the url contains "://" and
 * insert the location through tellWhere.
 */
#include "frontend/MenuItemWebLink.h"

#include <algorithm>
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
  // An empty url needs no opener, so it skips the message box and still ends the program.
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

namespace {
bool isWebPage(const std::string& url) { return url.find("://") != std::string::npos; }

// The text of the message with its "%s" replaced by where the url is.
std::string tellWhere(std::string text, const std::string& url) {
  std::string where = url;
  if (!isWebPage(url)) {
    std::error_code error;
    // The overload with an error code does not throw for a failed lookup of the current folder;
    // the url is then shown as given. From /game, "docs/../readme.txt" becomes "/game/readme.txt".
    const std::filesystem::path full = std::filesystem::absolute(url, error);
    if (!error) where = full.lexically_normal().string();
  }
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, where);
  return text;
}

int cannotOpenTextId(const std::string& url) { return isWebPage(url) ? TextId::CANNOTOPENPAGE : TextId::CANNOTOPENFILE; }
int openerFailedTextId(const std::string& url) {
  return isWebPage(url) ? TextId::OPENERFAILEDPAGE : TextId::OPENERFAILEDFILE;
}
}  // namespace

std::string MenuItemWebLink::cannotOpenText(const std::string& url, int language) {
  const int id = cannotOpenTextId(url);
  return tellWhere(language < 0 ? screens::text(id) : qov->language->get(language, id), url);
}

std::pair<std::string, std::string> MenuItemWebLink::desktopNotice(const std::string& url) {
  const Language& texts = *qov->language;
  // A negative index means that no language is current, and English stands in for it.
  const int language = texts.currentLanguage >= 0 ? texts.currentLanguage : int(Language::ENGLISH);
  std::string text = Language::utf8(language, texts.get(language, openerFailedTextId(url)));
  // The separators are turned into line breaks before tellWhere inserts the location, so a '|'
  // inside the url itself is kept.
  std::replace(text.begin(), text.end(), '|', '\n');
  return {Language::utf8(language, texts.get(language, TextId::CANNOTOPEN)), tellWhere(text, url)};
}
