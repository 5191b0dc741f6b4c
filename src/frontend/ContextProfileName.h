#pragma once
// The name entry: a new player's name typed on the keyboard (at most 15 characters of
// kAllowedNameChars or the code page's letters beyond ASCII that the name's font draws;
// Backspace removes one), centred with a blinking cursor; "OK" or Return
// creates the profile with the name trimmed of white space and switches the in-game help on.
// Drawn over the screen beneath.
#include <string>

#include "frontend/ContextMenuScreen.h"

class MenuItemButton;
class TextLabel;

class ContextProfileName : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextProfileName)
public:
  enum { MAX_NAME_LENGTH = 15, CHAR_BACKSPACE = 8, CHAR_RETURN = 13 };
  // The space and 0x21 to 0x7D without the backtick.
  static const std::string kAllowedNameChars;

  // Escape closes it only when bCancellable.
  explicit ContextProfileName(bool bCancellable = true);
  ~ContextProfileName() override;

  void tickContents(double time, double dt) override;
  void renderContents() override;
  // The text with leading and trailing spaces, tabs, carriage returns and line feeds removed.
  static std::string trimName(const std::string& text);

  MenuItemButton* pOkButton = nullptr;
  TextLabel* pNameLabel = nullptr;
  std::string nameBuffer;

private:
  // Applies one typed character: Backspace removes, an allowed character joins the name.
  void edit(char c);
  void updateLabel(double time);

  std::string typedThisFrame;  // kept between ticks, so typing allocates nothing
};
