#pragma once
// The modal dialog: an optional title, text lines ('|' starts a new line) and up to two buttons
// on a framed panel. The opener fills the fields, calls build once and adds the box to the root
// context; the chosen button (0 first, 1 second) goes to *pResult, -1 while open or when closed
// without a button. A box with fewer than two buttons is skippable (bSkipKeysEnd): the root
// context closes it on the confirm input or a click.
#include <cstdint>
#include <string>

#include "engine/Context.h"
#include "engine/Vec3.h"

class MenuItemButton;

class ContextMessageBox : public Context {
public:
  ContextMessageBox();
  ~ContextMessageBox() override;

  // Plays "pop" on the first entry.
  void onEnter(bool bFirst) override;
  // Ticks the children, then polls the buttons.
  void tickContents(double time, double dt) override;
  // Draws the screen beneath again (it is not ticked) and the box over it: every frame is a
  // whole picture, whatever the back buffer held before.
  void renderContents() override;
  // Lays the box out from the fields; a button with an empty text is not created.
  void build();

  Vec3 position;
  std::string title;
  std::string text;
  std::string firstButtonText;
  std::string secondButtonText;
  int32_t* pResult = nullptr;
  MenuItemButton* pFirstButton = nullptr;
  MenuItemButton* pSecondButton = nullptr;
  // The panel's size, from build.
  float panelWidth = 0.0f;
  float panelHeight = 0.0f;

private:
  void report(MenuItemButton* button, int32_t value);
};
