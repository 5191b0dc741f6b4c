#pragma once
// One coloured run of a TextLine: its characters (no markup), pixel width and colour.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class FontQuad;

class TextSegment : public QovBase {
public:
  TextSegment(const std::string& text, FontQuad* font, uint32_t color);

  std::string text;
  int32_t width = 0;
  uint32_t color = 1;  // 1: the drawer's default colour
};
