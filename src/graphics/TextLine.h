#pragma once
// A line split at colour markup (0x1E followed by "{RRGGBB}") into TextSegments, or a block of
// text wrapped to a width at spaces and '|', one line TextLine per line. Neither draws itself.
// Markup that cannot be read is drawn as plain text.
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class FontQuad;

class TextLine : public QovBase {
public:
  static constexpr uint32_t DEFAULT_COLOR = 1;

  // A line; colour is the colour in force at its start.
  TextLine(const std::string& text, FontQuad* font, uint32_t color);
  // A block wrapped to maxWidth pixels; a negative lineStep means the font's maxHeight.
  TextLine(int32_t lineStep, const std::string& text, FontQuad* font, int32_t maxWidth);

  int32_t width = 0;
  union {
    uint32_t endColor;  // line: the colour in force after the last markup
    int32_t height;     // block: height in pixels
  };
  int32_t lineStep = 0;

private:
  // The colour of the markup whose "{...}" starts at `at`; false when it cannot be read.
  static bool readMarkup(const std::string& text, size_t at, uint32_t& value);
  static size_t findBreak(const std::string& text, FontQuad* font, int32_t maxWidth);
};
