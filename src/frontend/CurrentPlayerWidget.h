#pragma once
// The greeting above the main menu, "Hello, <name>!", with the hint to click it: a click on the
// greeting or on the hint opens the players screen; a current profile without a name opens the name entry at
// once (it cannot be escaped).
#include <string>

#include "engine/QovBase.h"

class TextLabel;

class CurrentPlayerWidget : public QovBase {
public:
  // The greeting is hovered for -100 <= x < 100 and greeting y - HOVER_HEIGHT < y <= greeting y;
  // the hint below it wherever its text stands.
  static constexpr float HOVER_HALF_WIDTH = 100.0f, HOVER_HEIGHT = 36.0f;
  static constexpr uint32_t COLOUR_NORMAL = 0xFF80C0FF, COLOUR_HOVER = 0xFFFFFFFF;

  CurrentPlayerWidget();
  ~CurrentPlayerWidget() override;

  void tick(double time, double dt) override;
  bool isHovered(float x, float y) const;

  TextLabel* greeting = nullptr;
  TextLabel* hint = nullptr;

private:
  // The name and language the greeting was made for: it is remade only when one changes.
  std::string greetedName;
  int greetedLanguage = -2;  // none yet
};
