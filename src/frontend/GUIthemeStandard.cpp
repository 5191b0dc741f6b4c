/*
 * Maps a style number to a texture name through a table indexed by the style, so the range check
 * has to come before the lookup.
 */
#include "frontend/GUIthemeStandard.h"

#include "engine/ErrorManager.h"
#include "frontend/GUIthemedWidget.h"

namespace {
// Style 0 changes nothing; styles 1 to 11 name their frame texture.
const char* const kStyleTextures[] = {
    nullptr,
    "gui-invisible",
    "gui-standard-generic",
    "gui-standard-thickframe",
    "gui-standard-thinframe",
    "gui-standard-groove",
    "gui-standard-panel-bevelinner",
    "gui-standard-editbox",
    "gui-standard-button",
    "gui-standard-button-nogroove",
    "gui-standard-tab",
    "gui-standard-tab-selected",
};
const int32_t kTabBorders[4] = {10, 5, 5, 10};
}  // namespace

void GUIthemeStandard::setStyle(GUIthemedWidget* widget, int32_t style) {
  if (style < 0 || style > 11)
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Unhandled style",
                        "GUIthemeStandard::setStyle", "GUIthemeStandard", __LINE__);
  if (style == 0) return;
  // The tab styles, 10 and 11, bring their own borders. They must be set before the texture is
  // applied, since the new frames read them there.
  if (style >= 10)
    for (int i = 0; i < 4; ++i) widget->borders[i] = kTabBorders[i];
  applyStyleTexture(widget, kStyleTextures[style]);
  // The value belongs to the theme, and no other style here sets it back.
  if (style == 3) values[2] = 2;
}
