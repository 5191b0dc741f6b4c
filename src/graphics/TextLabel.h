#pragma once
// The game's caption: one text in one font at the Renderable's transform, shown after a delay
// for a duration, with alpha fades, alignment bits and an optional drop shadow.
#include <cstdint>
#include <string>

#include "engine/Rect.h"
#include "graphics/Renderable.h"

class FontQuad;

class TextLabel : public Renderable {
public:
  TextLabel(float x, float y, float z, const std::string& text, FontQuad* font, uint32_t color);

  // Neither ticks nor renders children or the state part.
  void tick(double time, double dt) override;
  void render() override;
  // Where the text's line stands around `position` (unscaled, unrotated): its measured width and
  // the font's line height, placed by the alignment bits as drawing places them.
  Rect area() const;

  bool bAutoDelete = true;
  bool bShadow = true;
  double delay = 0.0;
  double duration = 999999.0;
  double fadeIn = 0.0;
  double fadeOut = 0.0;
  int32_t alignment = 5;
  FontQuad* font;
  std::string text;
  double elapsed = 0.0;
};
