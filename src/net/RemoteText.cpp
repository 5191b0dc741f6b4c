/*
 * Filters control bytes out of a string while copying recognised markup and glyph sequences whole.
 */
#include "net/RemoteText.h"

#include <algorithm>

#include "graphics/TextLine.h"

namespace {
constexpr char kEscape = 0x1F;
constexpr size_t kEscapeLength = 3;

bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}
}  // namespace

size_t RemoteText::sequenceAt(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == TextLine::MARKUP) return TextLine::readMarkup(text, at);
  // Both following bytes must exist and be high. With a cut-off escape the result is 0, so clean
  // drops the 0x1F and keeps the rest.
  if (text[at] == kEscape && at + 2 < text.size() && isHigh(text[at + 1]) && isHigh(text[at + 2]))
    return kEscapeLength;
  return 0;
}

void RemoteText::clean(std::string& text) {
  if (std::none_of(text.begin(), text.end(), isControl)) return;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Tested before the control filter, which would otherwise strip the 0x1F that opens a glyph
    // escape.
    if (const size_t n = sequenceAt(text, i)) {
      out.append(text, i, n);
      i += n;
    } else {
      if (!isControl(text[i])) out += text[i];
      ++i;
    }
  }
  text = std::move(out);
}

std::string RemoteText::cleaned(std::string text) {
  clean(text);
  return text;
}
