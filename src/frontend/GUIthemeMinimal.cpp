/*
 * Checks the style's range and picks one of two textures; style 0 leaves the widget's frames as
 * they are.
 */
#include "frontend/GUIthemeMinimal.h"

#include "engine/ErrorManager.h"

void GUIthemeMinimal::setStyle(GUIthemedWidget* widget, int32_t style) {
  if (style < 0 || style > 11)
    ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Unhandled style",
                        "GUIthemeMinimal::setStyle", "GUIthemeMinimal", __LINE__);
  if (style == 0) return;
  applyStyleTexture(widget, style == 1 ? "gui-invisible" : "gui-minimal-generic");
}
