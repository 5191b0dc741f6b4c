#pragma once
// The minimal theme: style 1 is "gui-invisible", styles 2 to 11 all "gui-minimal-generic".
#include "frontend/GUItheme.h"

class GUIthemeMinimal : public GUItheme {
public:
  using GUItheme::GUItheme;
  void setStyle(GUIthemedWidget* widget, int32_t style) override;
};
