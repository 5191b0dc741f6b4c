/*
 * Splits text into coloured segments, or wraps a block into such lines, as child objects. The
 * block constructor repeatedly cuts a line with findBreak, builds it and passes its final colour
 * to the next. A block stores its height in the union where a line stores endColor, so the reader
 * must know which kind it holds.
 */
#include "graphics/TextLine.h"

#include <algorithm>
#include <charconv>

#include "graphics/FontQuad.h"
#include "graphics/TextSegment.h"

// Markup that cannot be read (whatever the text's source) is kept as plain text.
TextLine::TextLine(const std::string& text, FontQuad* font, uint32_t color) : endColor(color) {
  std::string run;
  for (size_t i = 0; i < text.size();) {
    uint32_t next = 0;
    const size_t markup = readMarkup(text, i, &next);
    if (!markup) {
      run += text[i++];
      continue;
    }
    // Text gathered so far belongs to the old colour, so it is flushed before endColor changes.
    if (!run.empty()) appendChild(new TextSegment(run, font, endColor));
    run.clear();
    endColor = next;
    i += markup;
  }
  if (!run.empty()) appendChild(new TextSegment(run, font, endColor));
  for (BasicLink* node = firstChild; node; node = node->next) width += static_cast<TextSegment*>(node)->width;
}

size_t TextLine::readMarkup(const std::string& text, size_t at, uint32_t* color) {
  // The bounds are tested first, so the subtraction cannot wrap and the indexing stays inside the
  // text.
  if (at >= text.size() || text.size() - at < MARKUP_LENGTH || text[at] != MARKUP || text[at + 1] != '{' ||
      text[at + MARKUP_LENGTH - 1] != '}')
    return 0;
  const char* digits = text.data() + at + 2;
  const char* end = digits + MARKUP_LENGTH - 3;
  uint32_t value = 0;
  const auto [stop, error] = std::from_chars(digits, end, value, 16);
  // Parsing must consume all six digits; "12G456" stops at the G and is refused.
  if (error != std::errc() || stop != end) return 0;
  if (color) *color = value == DEFAULT_COLOR ? value : (value | 0xFF000000u);
  return MARKUP_LENGTH;
}

// The break position in text (which ends in a space): before the first '|', else at the last
// space whose prefix fits maxWidth (a single word wider than maxWidth keeps its own line).
size_t TextLine::findBreak(const std::string& text, FontQuad* font, int32_t maxWidth) {
  size_t last = std::string::npos;
  for (;;) {
    size_t from = last == std::string::npos ? 0 : last + 1;
    size_t bar = text.find('|', from), space = text.find(' ', from);
    size_t candidate = bar != std::string::npos && bar < space ? bar : space;
    // No break is left after the last space that fitted, so everything fits and the cut falls on
    // the final space.
    if (candidate == std::string::npos) return text.size() - 1;
    if (font->measureColoredText(text.substr(0, candidate)).width > maxWidth)
      return last != std::string::npos && last > 0 ? last : candidate;
    if (candidate == bar) return candidate;
    last = candidate;
  }
}

TextLine::TextLine(int32_t lineStep, const std::string& text, FontQuad* font, int32_t maxWidth)
    : height(0), lineStep(lineStep < 0 ? font->maxHeight : lineStep) {
  if (text.empty()) return;
  // The added space gives the last word a break position. Each pass removes at least one
  // character, so the loop ends.
  std::string rest = text + " ";
  uint32_t color = DEFAULT_COLOR;
  int32_t lines = 0;
  while (!rest.empty()) {
    size_t cut = findBreak(rest, font, maxWidth);
    auto* line = new TextLine(rest.substr(0, cut), font, color);
    appendChild(line);
    ++lines;
    color = line->endColor;
    width = std::max(width, line->width);
    rest.erase(0, cut + 1);
  }
  // Three lines with a step of 20 and a maxHeight of 24 are 64 high.
  height = (lines - 1) * this->lineStep + font->maxHeight;
}
