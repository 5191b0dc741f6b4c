#include "graphics/TextLine.h"

#include <algorithm>
#include <cstdio>

#include "engine/ErrorManager.h"
#include "graphics/FontQuad.h"
#include "graphics/TextSegment.h"

namespace {
constexpr char kMarkup = 0x1E;
constexpr size_t kMarkupLength = 8;
}  // namespace

TextLine::TextLine(const std::string& text, FontQuad* font, uint32_t color) : endColor(color) {
  std::string rest = text;
  for (;;) {
    size_t p = rest.find(kMarkup);
    std::string run = rest.substr(0, p);
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    if (!run.empty()) appendChild(new TextSegment(run, font, endColor));
    if (p == std::string::npos) break;
    std::string markup = rest.substr(0, kMarkupLength);
    rest.erase(0, markup.size());
    unsigned int value = 0;
    if (std::sscanf(markup.c_str(), "{%08x}", &value) != 1)
      ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d",
                          stringFormat("Couldn't extract markup from line '%s'", text.c_str()).c_str(),
                          "TextLine::TextLine", "TextLine", __LINE__);
    endColor = value == DEFAULT_COLOR ? value : (value | 0xFF000000u);
    if (rest.empty()) break;
  }
  for (BasicLink* node = firstChild; node; node = node->next) width += static_cast<TextSegment*>(node)->width;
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
