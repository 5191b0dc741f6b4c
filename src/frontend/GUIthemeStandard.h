#pragma once
// The standard theme: styles 0 to 11 pick "gui-invisible" or one of the "gui-standard-" frames.
#include "frontend/GUItheme.h"

class GUIthemeStandard : public GUItheme {
public:
  using GUItheme::GUItheme;
  void setStyle(GUIthemedWidget* widget, int32_t style) override;
};
