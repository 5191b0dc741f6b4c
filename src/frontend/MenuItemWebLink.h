#pragma once
// A button holding a web address: a click stores it as the application's exit URL and ends the
// program, which opens the address after shutdown (nothing when the url is empty). On a desktop
// without an opener the click ends nothing: a message box says where the page or file is.
#include <string>
#include <utility>

#include "frontend/MenuItemButton.h"

class MenuItemWebLink : public MenuItemButton {
public:
  MenuItemWebLink(float x, float y, float z, std::string caption, std::string hint);
  ~MenuItemWebLink() override;

  void onClick() override;

  // The message for a url that could not be opened, in that language (-1: the current one): a
  // file (no "scheme://") by its full path from the current folder, a web address as it stands.
  // Lines are split at '|', as message boxes split them.
  static std::string cannotOpenText(const std::string& url, int language = -1);
  // For the desktop once the game is gone and the opener failed: title and message (the opener
  // failed; where the page or file is) in UTF-8, in the current language, one line per '\n'.
  static std::pair<std::string, std::string> desktopNotice(const std::string& url);

  std::string url;
};
