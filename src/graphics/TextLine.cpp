#include "graphics/TextLine.h"

#include <algorithm>
#include <cstdio>

#include "graphics/FontQuad.h"
#include "graphics/TextSegment.h"

namespace {
constexpr char kMarkup = 0x1E;
constexpr size_t kMarkupLength = 8;
}  // namespace

// Markup that cannot be read (whatever the text's source) is kept as plain text.
TextLine::TextLine(const std::string& text, FontQuad* font, uint32_t color) : endColor(color) {
  std::string run;
  for (size_t i = 0; i < text.size();) {
    uint32_t value = 0;
    if (text[i] != kMarkup || !readMarkup(text, i + 1, value)) {
      run += text[i++];
      continue;
    }
    if (!run.empty()) appendChild(new TextSegment(run, font, endColor));
    run.clear();
    endColor = value == DEFAULT_COLOR ? value : (value | 0xFF000000u);
    i += 1 + kMarkupLength;
  }
  if (!run.empty()) appendChild(new TextSegment(run, font, endColor));
  for (BasicLink* node = firstChild; node; node = node->next) width += static_cast<TextSegment*>(node)->width;
}

bool TextLine::readMarkup(const std::string& text, size_t at, uint32_t& value) {
  if (at + kMarkupLength > text.size()) return false;
  unsigned int parsed = 0;
  if (std::sscanf(text.substr(at, kMarkupLength).c_str(), "{%08x}", &parsed) != 1) return false;
  value = parsed;
  return true;
}

// The break position in text (which ends in a space): before the first '|', else at the last
// space whose prefix fits maxWidth (a single word wider than maxWidth keeps its own line).
size_t TextLine::findBreak(const std::string& text, FontQuad* font, int32_t maxWidth) {
  size_t last = std::string::npos;
  for (;;) {
    size_t from = last == std::string::npos ? 0 : last + 1;
    size_t bar = text.find('|', from), space = text.find(' ', from);
    size_t candidate = bar != std::string::npos && bar < space ? bar : space;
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
  height = (lines - 1) * this->lineStep + font->maxHeight;
}
