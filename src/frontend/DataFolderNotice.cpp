#include "frontend/DataFolderNotice.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataFolder.h"
#include "engine/MemoryIniFile.h"
#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
// One character of UTF-8 text as a line takes it.
struct Glyph {
  size_t at = 0, length = 1;
  size_t width = 1;       // columns: two for a CJK or Hangul character
  bool bSpace = false;
  bool bIdeograph = false;  // kana, kanji, full-width forms: a line may break before or after it
  bool bClosing = false;    // punctuation that never starts a line
};

bool isClosing(char32_t c) {
  return std::u32string_view(U"、。，．：；！？）」』】〕ー・,.:;!?)»").find(c) != std::u32string_view::npos;
}

std::vector<Glyph> glyphsOf(const std::string& text) {
  std::vector<Glyph> glyphs;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    Glyph glyph{i, std::min(length, text.size() - i)};
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < glyph.length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    glyph.width = c >= 0x1100 ? 2 : 1;
    glyph.bSpace = c == ' ';
    glyph.bIdeograph = (c >= 0x2E80 && c < 0xA000) || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0);
    glyph.bClosing = isClosing(c);
    glyphs.push_back(glyph);
    i += glyph.length;
  }
  return glyphs;
}

// The end of the word that starts at glyph `i`: an ideograph with the punctuation after it, or
// a run of other characters up to a space (a space before closing punctuation stays inside).
size_t wordEnd(const std::vector<Glyph>& glyphs, size_t i) {
  size_t end = i + 1;
  const auto continues = [&](size_t k) {
    if (glyphs[k].bClosing) return true;
    if (glyphs[i].bIdeograph || glyphs[k].bIdeograph) return false;
    return !glyphs[k].bSpace || (k + 1 < glyphs.size() && glyphs[k + 1].bClosing);
  };
  while (end < glyphs.size() && continues(end)) ++end;
  return end;
}

// The line broken into lines of at most `columns` columns, at spaces and around ideographs where
// it can be; a word longer than a line is cut.
std::string wrapped(const std::string& line, size_t columns) {
  const std::vector<Glyph> glyphs = glyphsOf(line);
  std::string text;
  size_t width = 0;
  bool bSpaceBefore = false;
  for (size_t i = 0; i < glyphs.size();) {
    if (glyphs[i].bSpace) {
      bSpaceBefore = true;
      ++i;
      continue;
    }
    const size_t end = wordEnd(glyphs, i);
    size_t wordWidth = 0;
    for (size_t k = i; k < end; ++k) wordWidth += glyphs[k].width;
    const size_t gap = bSpaceBefore && width > 0 ? 1 : 0;
    if (width > 0 && width + gap + wordWidth > columns) {
      text += '\n';
      width = 0;
    } else if (gap) {
      text += ' ';
      width += gap;
    }
    for (; i < end; ++i) {
      if (width > 0 && width + glyphs[i].width > columns) {
        text += '\n';
        width = 0;
      }
      text.append(line, glyphs[i].at, glyphs[i].length);
      width += glyphs[i].width;
    }
    bSpaceBefore = false;
  }
  return text;
}

// The path as it fits on one line of `columns` columns: its start and its end with "..." between.
std::string shortened(const std::string& path, size_t columns) {
  const std::vector<Glyph> glyphs = glyphsOf(path);
  size_t width = 0;
  for (const Glyph& glyph : glyphs) width += glyph.width;
  if (width <= columns) return path;
  const size_t headColumns = (columns - 3) / 3;
  size_t head = 0, headWidth = 0;
  while (headWidth + glyphs[head].width <= headColumns) headWidth += glyphs[head++].width;
  size_t tail = glyphs.size(), tailWidth = 0;
  while (tail > head && headWidth + 3 + tailWidth + glyphs[tail - 1].width <= columns)
    tailWidth += glyphs[--tail].width;
  return path.substr(0, glyphs[head].at) + "..." + path.substr(glyphs[tail].at);
}
}  // namespace

int DataFolderNotice::editionLanguage(const std::string& staticConfigPath) {
  if (!fileExists(staticConfigPath)) return Language::ENGLISH;
  MemoryIniFile edition(staticConfigPath);
  if (!edition.hasKey("Language", "bMultilanguage") || edition.getBool("Language", "bMultilanguage") ||
      !edition.hasKey("Language", "singleLanguage"))
    return Language::ENGLISH;
  const int language = edition.getInt("Language", "singleLanguage");
  return language >= 0 && language < Language::LANGUAGE_MAX ? language : Language::ENGLISH;
}

std::pair<std::string, std::string> DataFolderNotice::compose(const DataFolder& place, int language) {
  const auto texts = std::make_unique<Language>();
  std::string looked;
  for (const DataFolder::Place& each : place.places) {
    if (each.folder.empty()) continue;
    if (!looked.empty()) looked += '\n';
    looked += shortened(each.folder, kColumns);
  }
  if (looked.empty()) looked = "$HOME";
  std::string text = Language::utf8(language, texts->get(language, TextId::NODATAFOLDERTEXT));
  std::replace(text.begin(), text.end(), '|', '\n');
  std::string lines;
  std::istringstream composed(stringFormat(text.c_str(), looked.c_str()));
  for (std::string line; std::getline(composed, line);) {
    if (!lines.empty()) lines += '\n';
    lines += wrapped(line, kColumns);
  }
  return {Language::utf8(language, texts->get(language, TextId::NODATAFOLDER)), lines};
}
