#pragma once
// A line split at colour markup (0x1E followed by "{RRGGBB}") into TextSegments, or a block of
// text wrapped to a width at spaces and '|', one line TextLine per line. Neither draws itself.
// Markup that cannot be read is drawn as plain text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/QovBase.h"

class FontQuad;

class TextLine : public QovBase {
public:
  static constexpr uint32_t DEFAULT_COLOR = 1;
  // Colour markup: this byte, then "{RRGGBB}" (six hexadecimal digits between braces).
  static constexpr char MARKUP = 0x1E;
  static constexpr size_t MARKUP_LENGTH = 9;

  // Length of the readable markup that starts at `at` (MARKUP_LENGTH, or 0 when there is none:
  // no MARKUP byte there, or what follows it cannot be read). `color`, when given, receives the
  // colour in force after it: the value with an alpha of 0xFF, DEFAULT_COLOR kept as it is.
  static size_t readMarkup(const std::string& text, size_t at, uint32_t* color = nullptr);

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
  static size_t findBreak(const std::string& text, FontQuad* font, int32_t maxWidth);
};
