/*
 * Renders the codes of a Windows code page, or a list of CJK symbols, into glyph cells with
 * FreeType and packs them on texture pages. A code goes through fontCharacter to a Unicode
 * character, through makeGlyph to pixels with an optional outline, and through packGlyphs to a
 * frame on a page. Frames come out in the order of the input, and a code without a glyph still
 * takes a blank one, so a frame's place tells its code. The extra pages take symbols directly and
 * stop on a missing one.
 */
#include "FontPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

const char* const REGULAR_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The narrower cut of the bold face, for fonts whose texts must fit fixed-width widgets.
const char* const CONDENSED_BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
// Kana, kanji and Hangul for the symbols above 255 of the Japanese and Korean texts.
const char* const CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// CJK glyphs fill their whole em square: drawn a little smaller than the row's size, they match
// the Western capitals' weight and keep the texts within the widgets' room.
constexpr double CJK_SCALE = 0.9;

const char* facePath(const std::string& face) {
  if (face == "regular") return REGULAR_FONT;
  // A name other than these two, an empty one included, gets the bold face.
  return face == "condensed-bold" ? CONDENSED_BOLD_FONT : BOLD_FONT;
}

// Symbols the game draws from codes below 0x20: marker, escape key, arrows, slider arrows,
// back/next, multiplication sign, help.
char32_t controlSymbol(int code) {
  switch (code) {
    case 0x01: return U'\u25CF';
    case 0x02: return U'\u2716';
    case 0x03: return U'\u2190';
    case 0x04: return U'\u2192';
    case 0x05: return U'\u2191';
    case 0x06: return U'\u2193';
    case 0x07: return U'\u25C0';
    case 0x08: return U'\u25B6';
    case 0x09: return U'\u25C4';
    case 0x0A: return U'\u25BA';
    case 0x0C: return U'\u00D7';
    case 0x0D: return U'\u2139';
    // Codes without a symbol give 0, which load() turns down, so makeGlyph leaves a blank cell.
    default: return 0;
  }
}

// Converts byte by byte, so a byte the code page leaves undefined fails alone and keeps its 0.
// Entries below 0x20 are 0 too.
std::array<char32_t, 256> codePageTable(int codePage) {
  std::array<char32_t, 256> table{};
  std::string name = "CP" + std::to_string(codePage);
  // With the byte order named, iconv writes no byte order mark, which would take the room of the
  // one character.
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == iconv_t(-1)) throw std::runtime_error("iconv cannot convert from " + name);
  for (int code = 0x20; code < 256; code++) {
    char in = char(code);
    char32_t out = 0;
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof(out);
    // Resets the converter, so a failed byte cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) table[size_t(code)] = out;
  }
  iconv_close(cd);
  return table;
}

bool isCroppedAccent(int codePage, int code) {
  if (codePage == 1250) return code == 0xB4 || code == 0xFF;
  return code == 0x60 || code == 0x88 || code == 0x98 || code == 0xA8 || code == 0xB0 || code == 0xB4;
}

// Owns the FreeType library and one face, hence no copying. load() has to succeed before
// cellWidth() and coverage(), which read the face's single glyph slot; the next load() overwrites
// it.
struct FontRenderer {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int ascender = 0, lineHeight = 0, spacing = 0, border = 0;

  FontRenderer(const ManifestRow& row, const char* path, int px) {
    if (FT_Init_FreeType(&library) || FT_New_Face(library, path, 0, &face))
      throw std::runtime_error(std::string("cannot load ") + path);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    border = row.number("outline", 0) > 0 ? 1 : 0;
    spacing = int(row.number("spacing", 1));
    // FreeType metrics are in 1/64 pixel and the descender is negative: 704 and -180 give 11 + 3
    // rows, or 16 with an outline.
    ascender = int(std::ceil(face->size->metrics.ascender / 64.0));
    lineHeight = ascender + int(std::ceil(-face->size->metrics.descender / 64.0)) + 2 * border;
  }
  explicit FontRenderer(const ManifestRow& row) : FontRenderer(row, facePath(row.arg("face")), int(row.number("px", 12))) {}
  ~FontRenderer() {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  FontRenderer(const FontRenderer&) = delete;
  FontRenderer& operator=(const FontRenderer&) = delete;

  // Loads and renders a character; false when the face has no glyph for it.
  bool load(char32_t ch) {
    // Index 0 is FreeType's missing-glyph box, so it counts as a failure.
    FT_UInt index = ch ? FT_Get_Char_Index(face, FT_ULong(ch)) : 0;
    return index && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0;
  }
  int cellWidth() const {
    int advance = int(std::lround(face->glyph->advance.x / 64.0));
    // An advance of 9 with an outline and spacing 1 gives 9 + 2 - 1 = 10; narrow glyphs keep at
    // least one column.
    return std::max(1, advance + 2 * border - spacing);
  }
  // Coverage of the loaded glyph in cell coordinates (cell width w, line height).
  std::vector<float> coverage(int w) const {
    std::vector<float> cov(size_t(w) * size_t(lineHeight), 0.0f);
    const FT_Bitmap& bm = face->glyph->bitmap;
    // bitmap_top counts upwards from the baseline: ascender 11, top 9 and border 1 put the first
    // bitmap row at 3.
    int x0 = face->glyph->bitmap_left + border, y0 = ascender - face->glyph->bitmap_top + border;
    for (int y = 0; y < int(bm.rows); y++)
      for (int x = 0; x < int(bm.width); x++) {
        int cx = x0 + x, cy = y0 + y;
        // Ink that overhangs the cell is cut off.
        if (cx < 0 || cy < 0 || cx >= w || cy >= lineHeight) continue;
        cov[size_t(cy) * size_t(w) + size_t(cx)] = bm.buffer[y * bm.pitch + x] / 255.0f;
      }
    return cov;
  }
};

// pixels keeps the rows of the full line even after cropping; only top and height narrow the part
// that blit copies.
struct Glyph {
  int width = 1, height = 1, top = 0;  // top: first used row of the line
  std::vector<UColor> pixels;
};

Glyph makeGlyph(FontRenderer& font, char32_t ch, bool bCropped) {
  Glyph glyph;
  glyph.height = font.lineHeight;
  if (ch == U' ' || !font.load(ch)) {
    glyph.pixels.assign(size_t(glyph.height), UColor());
    return glyph;
  }
  glyph.width = font.cellWidth();
  std::vector<float> cov = font.coverage(glyph.width);
  glyph.pixels.assign(cov.size(), UColor());
  for (int y = 0; y < glyph.height; y++)
    for (int x = 0; x < glyph.width; x++) {
      float g = cov[size_t(y) * size_t(glyph.width) + size_t(x)], o = 0;
      for (int dy = -font.border; dy <= font.border; dy++)
        for (int dx = -font.border; dx <= font.border; dx++) {
          int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < glyph.width && sy < glyph.height)
            o = std::max(o, cov[size_t(sy) * size_t(glyph.width) + size_t(sx)]);
        }
      // Lays the white glyph over a black outline, with colour not premultiplied: g = 0.5 and o =
      // 1 give alpha 255 and grey 128.
      float a = g + o * (1 - g);
      uint32_t grey = a > 0 ? uint32_t(std::lround(255 * g / a)) : 255;
      glyph.pixels[size_t(y) * size_t(glyph.width) + size_t(x)] = UColor::fromARGB(uint32_t(std::lround(255 * a)), grey, grey, grey);
    }
  if (bCropped) {  // accents keep only their inked rows
    int first = glyph.height, last = -1;
    for (int y = 0; y < glyph.height; y++)
      for (int x = 0; x < glyph.width; x++)
        if (glyph.pixels[size_t(y) * size_t(glyph.width) + size_t(x)].getA()) first = std::min(first, y), last = std::max(last, y);
    // With no ink at all, last stays -1 and the glyph keeps its full height.
    if (last >= first) {
      glyph.top = first;
      glyph.height = last - first + 1;
    }
  }
  return glyph;
}

void blit(Sheet& page, const SheetFrame& frame, const Glyph& glyph) {
  for (int y = 0; y < frame.height; y++)
    for (int x = 0; x < frame.width; x++)
      page.pixels[size_t(frame.top + y) * size_t(page.width) + size_t(frame.left + x)] =
          glyph.pixels[size_t(glyph.top + y) * size_t(glyph.width) + size_t(x)];
}

// Glyphs in order, row by row on pages of FONT_PAGE_SIZE; `single` keeps only the first page.
std::vector<Sheet> packGlyphs(std::vector<Glyph>& glyphs, int lineHeight, bool single) {
  std::vector<Sheet> pages;
  // Glyphs wait here until the page height is final and are copied afterwards; the pointers hold
  // because glyphs does not change meanwhile.
  std::vector<std::vector<Glyph*>> placed;
  int x = FONT_PAGE_SIZE, y = 0;
  for (Glyph& glyph : glyphs) {
    // One pixel stays free between glyphs and between rows: with a line height of 16, rows start
    // at 0, 17 and 34.
    if (x + glyph.width > FONT_PAGE_SIZE) {
      x = 0;
      y += lineHeight + 1;
    }
    if (pages.empty() || y + lineHeight > FONT_PAGE_SIZE) {
      if (single && !pages.empty()) break;
      pages.emplace_back();
      placed.emplace_back();
      x = y = 0;
    }
    pages.back().frames.push_back(SheetFrame{x, y, glyph.width, glyph.height});
    pages.back().height = std::max(pages.back().height, y + lineHeight);
    placed.back().push_back(&glyph);
    x += glyph.width + 1;
  }
  for (size_t p = 0; p < pages.size(); p++) {
    pages[p].width = FONT_PAGE_SIZE;
    pages[p].pixels.assign(size_t(pages[p].width) * size_t(pages[p].height), UColor(0x00FFFFFFu));
    for (size_t i = 0; i < placed[p].size(); i++) blit(pages[p], pages[p].frames[i], *placed[p][i]);
  }
  return pages;
}

std::string hex(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", unsigned(ch));
  return buffer;
}

}  // namespace

char32_t fontCharacter(int codePage, int code) {
  static const std::array<char32_t, 256> western = codePageTable(1252);
  static const std::array<char32_t, 256> central = codePageTable(1250);
  if (code < 0x20) return controlSymbol(code);
  if (code == 0x7F) return U'\u0131';
  char32_t ch = codePage == 1250 ? central[size_t(code)] : 0;
  // Codes that CP1250 leaves undefined fall back to CP1252: 0x83 has no entry there, so it becomes
  // U+0192.
  return ch ? ch : western[size_t(code)];
}

std::vector<Sheet> buildFontPages(const ManifestRow& row, int codePage) {
  FontRenderer font(row);
  std::vector<Glyph> glyphs;
  for (int code = int(row.number("first", 0)); code < 256; code++)
    glyphs.push_back(makeGlyph(font, fontCharacter(codePage, code), isCroppedAccent(codePage, code)));
  return packGlyphs(glyphs, font.lineHeight, row.number("single", 0) > 0);
}

std::vector<Sheet> buildExtraFontPages(const ManifestRow& row, const std::vector<char32_t>& symbols) {
  // Loaded only for its metrics; no glyph is drawn from it.
  FontRenderer western(row);
  int px = int(std::lround(row.number("px", 12) * CJK_SCALE));
  FontRenderer font(row, CJK_FONT, px);
  // The symbols stand on the Western glyphs' baseline, in cells of their line height.
  font.ascender = western.ascender;
  font.lineHeight = western.lineHeight;
  std::vector<Glyph> glyphs;
  for (char32_t ch : symbols) {
    // makeGlyph would turn a missing symbol into a blank cell without a word, so it is checked
    // first.
    if (!font.load(ch)) throw std::runtime_error("the CJK face has no glyph for U+" + hex(ch));
    glyphs.push_back(makeGlyph(font, ch, false));
  }
  return packGlyphs(glyphs, font.lineHeight, false);
}
