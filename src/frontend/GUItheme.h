#pragma once
// A GUI theme turns a style number into the three frames of a themed widget, cut from a
// nine-patch texture picked by name. Seven values and a font describe the theme.
#include <cstdint>

class FontQuad;
class Texture;
struct GUIthemedWidget;

class GUItheme {
public:
  GUItheme(const int32_t (&values)[7], FontQuad* font);
  virtual ~GUItheme();

  // Fatal "Unhandled style" for a style the theme does not know.
  virtual void setStyle(GUIthemedWidget* widget, int32_t style) = 0;

  int32_t values[7] = {};
  FontQuad* font = nullptr;

protected:
  // Applies the texture registered under the name (fatal when missing).
  static void applyStyleTexture(GUIthemedWidget* widget, const char* textureName);
};

// Replaces the widget's frames by frames 1 (first), 0 (third) and 2 (second) of the texture,
// each with the widget's borders.
void applyFrameStyle(GUIthemedWidget* widget, Texture* texture);
