/*
 * Turns strings into symbol codes, adds up their advances and draws their quads, one by one or as
 * strips copied into shared cache textures. Parsing, measuring and drawing all go through
 * nextSymbol and advanceOf, so measured widths agree with where glyphs land. Glyphs must be loaded
 * before composites are set up, because a composite borrows the quads of two other symbols.
 * drawText picks the path: short or uncacheable texts symbol by symbol, wide ones as halves that
 * come back to drawText, the rest from a cache row.
 */
#include "graphics/FontQuad.h"

#include <cstring>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "graphics/FontQuadCacheEntry.h"
#include "graphics/QovGraphics.h"
#include "graphics/Quad.h"
#include "graphics/Renderable.h"
#include "graphics/ResourceManager.h"
#include "graphics/TextLine.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_CLASS(FontQuad, QovBase, "FontQuad");

namespace {
constexpr uint8_t kEscape = 0x1F;
constexpr int kCacheSize = 256;
// Frames a cache row stays reserved after its last use: beyond a few, new rows pile up.
constexpr int32_t MAX_CACHE_TTL_FRAMES = 100, DEFAULT_CACHE_TTL_FRAMES = 2;

// Drops the fraction toward zero: 3.5 becomes 3 and -3.5 becomes -3. Layout thus stays on whole
// pixels.
int32_t whole(float value) { return static_cast<int32_t>(value); }

// A failed check of the font's own use, reported with its statement text.
void check(bool bOk, const char* statement, const char* function, int line) {
  if (!bOk)
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d", "Assertion failed.",
                        statement, function, "FontQuad", line);
}

// One row of the composite table: accent code, vertical offset, composite and base pairs.
struct CompositeRow {
  uint16_t composite, base, accent;
  int32_t yOffset;
};
constexpr int32_t kAuto = FontQuad::COMPUTED_OFFSET;

// Central European (1250), in the order the font defines them.
const CompositeRow k1250Set[] = {
    {0xA5, 'A', 0xB2, 0},     {0xC6, 'C', 0xB4, kAuto}, {0xCA, 'E', 0xB2, 0},     {0xD1, 'N', 0xB4, kAuto},
    {0xD3, 'O', 0xB4, kAuto}, {0x8C, 'S', 0xB4, kAuto}, {0x8F, 'Z', 0xB4, kAuto}, {0xAF, 'Z', 0xFF, kAuto},
    {0xB9, 'a', 0xB2, 0},     {0xE6, 'c', 0xB4, kAuto}, {0xEA, 'e', 0xB2, 0},     {0xF1, 'n', 0xB4, kAuto},
    {0xF3, 'o', 0xB4, kAuto}, {0x9C, 's', 0xB4, kAuto}, {0x9F, 'z', 0xB4, kAuto}, {0xBF, 'z', 0xFF, kAuto},
};

// Western: 0x9F, then ascending codes 0xC0 to 0xFF.
const CompositeRow kWesternSet[] = {
    {0x9F, 'Y', 0xA8, kAuto}, {0xC0, 'A', 0x60, kAuto}, {0xC1, 'A', 0xB4, kAuto}, {0xC2, 'A', 0x88, kAuto},
    {0xC3, 'A', 0x98, kAuto}, {0xC4, 'A', 0xA8, kAuto}, {0xC5, 'A', 0xB0, kAuto}, {0xC7, 'C', 0xB8, 0},
    {0xC8, 'E', 0x60, kAuto}, {0xC9, 'E', 0xB4, kAuto}, {0xCA, 'E', 0x88, kAuto}, {0xCB, 'E', 0xA8, kAuto},
    {0xCC, 'I', 0x60, kAuto}, {0xCD, 'I', 0xB4, kAuto}, {0xCE, 'I', 0x88, kAuto}, {0xCF, 'I', 0xA8, kAuto},
    {0xD1, 'N', 0x98, kAuto}, {0xD2, 'O', 0x60, kAuto}, {0xD3, 'O', 0xB4, kAuto}, {0xD4, 'O', 0x88, kAuto},
    {0xD5, 'O', 0x98, kAuto}, {0xD6, 'O', 0xA8, kAuto}, {0xD9, 'U', 0x60, kAuto}, {0xDA, 'U', 0xB4, kAuto},
    {0xDB, 'U', 0x88, kAuto}, {0xDC, 'U', 0xA8, kAuto}, {0xDD, 'Y', 0xB4, kAuto}, {0xE0, 'a', 0x60, kAuto},
    {0xE1, 'a', 0xB4, kAuto}, {0xE2, 'a', 0x88, kAuto}, {0xE3, 'a', 0x98, kAuto}, {0xE4, 'a', 0xA8, kAuto},
    {0xE5, 'a', 0xB0, kAuto}, {0xE7, 'c', 0xB8, 0},     {0xE8, 'e', 0x60, kAuto}, {0xE9, 'e', 0xB4, kAuto},
    {0xEA, 'e', 0x88, kAuto}, {0xEB, 'e', 0xA8, kAuto}, {0xEC, 127, 0x60, kAuto}, {0xED, 127, 0xB4, kAuto},
    {0xEE, 127, 0x88, kAuto}, {0xEF, 127, 0xA8, kAuto}, {0xF1, 'n', 0x98, kAuto}, {0xF2, 'o', 0x60, kAuto},
    {0xF3, 'o', 0xB4, kAuto}, {0xF4, 'o', 0x88, kAuto}, {0xF5, 'o', 0x98, kAuto}, {0xF6, 'o', 0xA8, kAuto},
    {0xF9, 'u', 0x60, kAuto}, {0xFA, 'u', 0xB4, kAuto}, {0xFB, 'u', 0x88, kAuto}, {0xFC, 'u', 0xA8, kAuto},
    {0xFD, 'y', 0xB4, kAuto}, {0xFF, 'y', 0xA8, kAuto},
};

// A renderable for one draw in the owner's world transform and colour.
void prepareTemporary(Renderable& temporary, const Renderable* owner) {
  // The owner's transform is handed over by address, so the owner must outlive the temporary.
  temporary.setPostXform(&owner->xform);
  temporary.bSkipVisibility = 1;
  temporary.color = owner->color;
}
}  // namespace

FontQuad::FontQuad() {
  MemoryIniFile* config = qov ? qov->config : nullptr;
  if (!config) return;
  const std::string section = getClass()->name;
  // Writing the default when the key is absent makes the setting appear in the configuration.
  if (!config->hasKey(section, "cacheTTLframes")) config->setInt(section, "cacheTTLframes", DEFAULT_CACHE_TTL_FRAMES);
  cacheTTLframes = config->getIntInRange(section, "cacheTTLframes", 0, MAX_CACHE_TTL_FRAMES, DEFAULT_CACHE_TTL_FRAMES);
}

FontQuad::~FontQuad() {
  qovLog("FontQuad::~FontQuad", "Cache usage: %d textures (%d entries).", int(cacheTextures.countChildren()),
         int(cacheEntries.countChildren()));
  if (!qov || !qov->bDebugLocked) {
    for (BasicLink* node = cacheEntries.firstChild; node; node = node->next)
      qovLog("FontQuad::~FontQuad", "Contents: %s", static_cast<FontQuadCacheEntry*>(node)->text.c_str());
  }
  // Entries hold quads cut from the cache textures, so they go before the textures.
  cacheEntries.deleteChildren();
  cacheTextures.deleteChildren();
}

int32_t FontQuad::nextSymbol(const std::string& text, size_t& i) {
  if (i >= text.size()) return -1;
  uint8_t c = static_cast<uint8_t>(text[i]);
  if (c != kEscape) {
    ++i;
    return c;
  }
  // Both trailing bytes must exist. Moving i to the end makes later calls return -1 too, so loops
  // over a cut text stop.
  if (i + 2 >= text.size()) {  // cut escape: the text ends here
    i = text.size();
    return -1;
  }
  // Each trailing byte gives seven bits: 0x1F, 0x81, 0x85 is 256 + (1 << 7 | 5) = 389. The result
  // can exceed the symbol table, which is why lookups go through record.
  int32_t code = 256 + (((static_cast<uint8_t>(text[i + 1]) & 127) << 7) | (static_cast<uint8_t>(text[i + 2]) & 127));
  i += 3;
  return code;
}

const FontQuad::SymbolData* FontQuad::record(int32_t code) const {
  return code >= 0 && code < NUMSYMBOLS ? &symbolData[code] : nullptr;
}

bool FontQuad::draws(int32_t code) const {
  const SymbolData* r = record(code);
  return r && r->pGlyphQuad;
}

FontQuad::Size FontQuad::symbolCell(int32_t code) const {
  const SymbolData* r = record(code);
  // A symbol without glyph still takes room, so a space moves the pen by defaultWidth but adds no
  // height.
  if (!r || !r->pGlyphQuad) return {defaultWidth, 0};
  return {whole(r->pGlyphQuad->width), whole(r->pGlyphQuad->height)};
}

int32_t FontQuad::advanceOf(int32_t code) const {
  const SymbolData* r = record(code);
  // Spacing is added after the cell, so a text's measured width includes the spacing behind its
  // last symbol.
  return symbolCell(code).width + (r ? r->spacing : 0);
}

FontQuad::Size FontQuad::getSymbolSize(uint16_t code) const { return symbolCell(code); }

void FontQuad::addSourceTexture(Texture* texture, uint16_t firstSymbol) {
  // 0xFFFF means carry on from where the previous texture stopped, which lets one font span
  // several textures.
  if (firstSymbol != 0xFFFF) nextSymbolToLoad = firstSymbol;
  for (Skin* frame : texture->frames) {
    // Code 32 uses up its frame but gets no glyph, so the space keeps the default width whatever
    // its frame shows.
    if (nextSymbolToLoad != 32) {
      check(nextSymbolToLoad < NUMSYMBOLS, "nextSymbolToLoad<NUMSYMBOLS", "FontQuad::addSourceTexture", __LINE__);
      Quad* glyph = static_cast<Quad*>(frame);
      SymbolData& r = symbolData[nextSymbolToLoad];
      r.pGlyphQuad = glyph;
      // The glyph's top-left corner becomes its anchor: text hangs down and to the right from the
      // pen position.
      glyph->origin = Vec3(-glyph->width * 0.5f, glyph->height * 0.5f, 0.0f);
      r.spacing = defaultSpacing;
    }
    ++nextSymbolToLoad;
  }
  recomputeHeights();
}

void FontQuad::recomputeHeights() {
  maxHeight = 0;
  for (const SymbolData& r : symbolData)
    if (r.pGlyphQuad) maxHeight = std::max(maxHeight, whole(r.pGlyphQuad->height));
  // The first of these glyphs that exists sets typicalHeight; with none loaded, the former value
  // stays.
  for (int code : {'A', 'a', '0'})
    if (symbolData[code].pGlyphQuad) {
      typicalHeight = whole(symbolData[code].pGlyphQuad->height);
      return;
    }
}

void FontQuad::addSourceTextures(const std::string& name) {
  for (const char* suffix : {"", "Extra"}) {
    for (int i = 1;; i++) {
      QovBase* found = qov->resourceManager->find(stringFormat("%s%s%d", name.c_str(), suffix, i), false);
      if (!found) break;
      // The first plain texture starts at code 0 and the first "Extra" one at 256, the lowest code
      // an escape can name; later numbers continue the sequence.
      uint16_t first = i > 1 ? 0xFFFF : (*suffix ? 256 : 0);
      addSourceTexture(static_cast<Texture*>(found), first);
    }
  }
}

FontQuad::Size FontQuad::measureText(const std::string& text, int32_t* maxWidth) const {
  Size total;
  size_t i = 0;
  for (;;) {
    // Remembered before parsing, since nextSymbol moves i past the symbol and the caller needs the
    // byte where it began.
    size_t start = i;
    int32_t code = nextSymbol(text, i);
    if (code < 0) break;
    Size cell = symbolCell(code);
    int32_t advance = advanceOf(code);
    total.width += advance;
    // The limit includes spacing. With two symbols of advance 11 and a limit of 20, the second
    // reaches 22, so *maxWidth becomes 1 and a width of 11 is returned. The overflowing symbol's
    // height is not counted either.
    if (maxWidth && total.width > *maxWidth) {
      *maxWidth = static_cast<int32_t>(start);
      return {total.width - advance, total.height};
    }
    total.height = std::max(total.height, cell.height);
  }
  return total;
}

// Readable markup is not measured; markup that cannot be read is drawn, so it is measured.
FontQuad::Size FontQuad::measureColoredText(const std::string& text) const {
  Size total;
  size_t start = 0;
  while (start < text.size()) {
    // Unreadable markup is skipped one byte at a time, so it stays inside the piece being
    // measured.
    size_t at = text.find(TextLine::MARKUP, start);
    while (at != std::string::npos && !TextLine::readMarkup(text, at)) at = text.find(TextLine::MARKUP, at + 1);
    // Without further markup the length is npos, and substr takes the rest of the text.
    const Size piece = measureText(text.substr(start, at == std::string::npos ? at : at - start), nullptr);
    total.width += piece.width;
    total.height = std::max(total.height, piece.height);
    if (at == std::string::npos) break;
    start = at + TextLine::MARKUP_LENGTH;
  }
  return total;
}

int32_t FontQuad::countSymbols(const std::string& text) const {
  int32_t count = 0;
  for (size_t i = 0; nextSymbol(text, i) >= 0;) ++count;
  return count;
}

void FontQuad::setCompositeChar(uint16_t composite, uint16_t base, uint16_t accent, int32_t yOffset) {
  SymbolData& c = symbolData[composite];
  const SymbolData& b = symbolData[base];
  // The composite shares the base's glyph, so it measures like the base, and cached rows hold the
  // bare base letter; the accent is drawn separately.
  c.pGlyphQuad = b.pGlyphQuad;
  c.pAccentQuad = symbolData[accent].pGlyphQuad;
  // Both checks come before the widths are read, because error does not return and the lines below
  // dereference the two quads.
  check(c.pAccentQuad != nullptr, "symbolData[c].pAccentQuad!=NULL", "FontQuad::setCompositeChar", __LINE__);
  check(b.pGlyphQuad != nullptr, "symbolData[b].pGlyphQuad!=NULL", "FontQuad::setCompositeChar", __LINE__);
  // Centres the accent over the base: base width 11 and accent width 5 give (11 + 1 - 5) / 2 =
  // 3.5, cut to 3.
  c.accentOffsetX = whole((b.pGlyphQuad->width + 1.0f - c.pAccentQuad->width) * 0.5f);
  if (yOffset == COMPUTED_OFFSET) {
    // Code 127 counts as lower case because the Western table uses it as the base of the accented
    // i codes 0xEC to 0xEF.
    bool bLower = (base >= 'a' && base <= 'z') || base == 127;
    // Positive y is up. An accent 4 high with a base value of 9 gives 1 + 4 - 9 = -4, so its top
    // starts 4 below the text's top.
    c.accentOffsetY = whole(1.0f + c.pAccentQuad->height - (bLower ? accentBaseLower : accentBaseUpper));
  } else {
    c.accentOffsetY = yOffset;
  }
  c.spacing = b.spacing;
}

void FontQuad::addCompositeChars() {
  bool b1250 = false;
  // The Central European table needs a single fixed language whose code page text is "1250";
  // everything else, including a missing language object, gets the Western one.
  if (qov && !qov->bMultilanguage && qov->language && qov->singleLanguage >= 0 && qov->singleLanguage < 8) {
    const char* codePage = qov->language->get(qov->singleLanguage, TextId::LANGUAGECODEPAGE);
    b1250 = codePage && std::strcmp(codePage, "1250") == 0;
  }
  if (b1250)
    for (const CompositeRow& row : k1250Set) setCompositeChar(row.composite, row.base, row.accent, row.yOffset);
  else
    for (const CompositeRow& row : kWesternSet) setCompositeChar(row.composite, row.base, row.accent, row.yOffset);
}

void FontQuad::drawText(Renderable* owner, int32_t alignment, const std::string& text) {
  Size size = measureText(text, nullptr);
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // Without horizontal bits the text starts at the owner's position. The halves below use integer
  // division, so a width of 101 shifts by 50 and glyphs keep whole-pixel offsets.
  if (alignment & ALIGN_RIGHT) x = static_cast<float>(-size.width);
  if (alignment & ALIGN_CENTRE_X) x -= static_cast<float>(size.width / 2);
  // Vertical bits add up and move the text upwards, as the anchor is its top edge. They use font
  // heights, not this text's own, so lines with different letters align.
  if (alignment & ALIGN_CENTRE_Y) y = static_cast<float>(maxHeight / 2);
  if (alignment & ALIGN_BOTTOM) y += static_cast<float>(maxHeight);
  if (alignment & ALIGN_TYPICAL_BOTTOM) y += static_cast<float>(typicalHeight);

  Renderable temporary;
  prepareTemporary(temporary, owner);
  temporary.setPosition(x, y, z);
  // Texts under four bytes are drawn directly, and a font whose row would not fit the texture
  // height bypasses the cache. The count is in bytes, so one escape plus one letter already
  // qualifies.
  bool bCached = bCacheEnabled && qov->pQovGraphics->bEnableFontCache && !(alignment & ALIGN_NO_CACHE) &&
                 text.size() >= 4 && maxHeight + 1 <= kCacheSize;
  if (!bCached) {
    // Accents go first: they hang on the temporary's transform, which drawGlyphs moves along with
    // the pen.
    drawAccents(&temporary, text);
    drawGlyphs(&temporary, x, y, z, text);
  } else if (size.width >= kCacheSize) {
    drawSplit(&temporary, x, y, z, text);
  } else {
    // Cache rows hold base glyphs without accents, so accents are drawn live here too.
    drawAccents(&temporary, text);
    getCacheEntry(text)->draw(&temporary);
  }
}

void FontQuad::drawGlyphs(Renderable* temporary, float x, float y, float z, const std::string& text) {
  float pen = x;
  size_t i = 0;
  // The advance sits in the loop header so that the continue for a missing glyph still moves the
  // pen.
  for (int32_t code; (code = nextSymbol(text, i)) >= 0; pen += static_cast<float>(advanceOf(code))) {
    const SymbolData* r = record(code);
    if (!r || !r->pGlyphQuad) continue;
    temporary->pSkin = r->pGlyphQuad;
    temporary->position = Vec3(pen, y, z);
    temporary->updateVisual();
    temporary->render();
  }
}

void FontQuad::drawAccents(Renderable* owner, const std::string& text) {
  Renderable accents;
  accents.setPostXform(&owner->xform);
  accents.bSkipVisibility = 1;
  accents.color = owner->color;
  int32_t pen = 0;
  size_t i = 0;
  for (int32_t code; (code = nextSymbol(text, i)) >= 0; pen += advanceOf(code)) {
    const SymbolData* r = record(code);
    if (!r || !r->pAccentQuad) continue;
    accents.pSkin = r->pAccentQuad;
    // Offsets are relative to the text's start, since the owner's transform already carries the
    // alignment.
    accents.position = Vec3(static_cast<float>(pen + r->accentOffsetX), static_cast<float>(r->accentOffsetY), 0.0f);
    accents.updateVisual();
    accents.render();
  }
}

// Two halves, cut near the middle but never inside an escape (its trailing bytes are >= 128).
void FontQuad::drawSplit(Renderable* temporary, float x, float y, float z, const std::string& text) {
  int32_t length = static_cast<int32_t>(text.size());
  int32_t p = length / 2;
  // Walks back from the middle past bytes of 128 and above, which may be escape tails or single
  // accented letters; a plain byte or 0x1F surely starts a symbol.
  while (p >= 0) {
    uint8_t c = static_cast<uint8_t>(text[p]);
    if (c == kEscape || c < 128) break;
    --p;
  }
  if (p <= 0) {
    // No plain byte before the middle: cut at the first symbol start from the middle on instead.
    size_t i = 0;
    // For ten accented one-byte letters the walk back ends at -1, and this loop steps forward from
    // 0 to a cut at 5.
    while (i < static_cast<size_t>(length / 2) && nextSymbol(text, i) >= 0) {
    }
    p = static_cast<int32_t>(i);
  }
  if (p <= 0 || p >= length) {  // one symbol spans the middle: nothing to cut
    drawAccents(temporary, text);
    drawGlyphs(temporary, x, y, z, text);
    return;
  }
  std::string left = text.substr(0, p), right = text.substr(p);
  // The value 2 matches no alignment bit, so the halves are placed from the left; alignment was
  // applied by the first drawText. A half that is still too wide is split again, and this ends
  // because both parts are non-empty.
  drawText(temporary, 2, left);
  // The left width includes its trailing spacing, so the right half starts exactly where the pen
  // would stand.
  temporary->position = Vec3(x + static_cast<float>(measureText(left, nullptr).width), y, z);
  temporary->updateVisual();
  drawText(temporary, 2, right);
}

void FontQuad::print(float x, float y, float z, uint32_t color, int32_t alignment, const std::string& text) {
  Renderable temporary;
  temporary.bSkipVisibility = 1;
  temporary.color = color;
  temporary.position = Vec3(x, y, z);
  temporary.updateVisual();
  drawText(&temporary, alignment, text);
}

void FontQuad::printShadowed(float x, float y, float z, uint32_t color, int32_t alignment, const std::string& text,
                             float dx, float dy, float dz, uint32_t shadowColor) {
  Renderable temporary;
  temporary.bSkipVisibility = 1;
  temporary.color = color;
  temporary.position = Vec3(x, y, z);
  temporary.updateVisual();
  drawTextShadowed(&temporary, alignment, text, dx, dy, dz, shadowColor);
}

void FontQuad::drawTextShadowed(Renderable* owner, int32_t alignment, const std::string& text, float dx, float dy,
                                float dz, uint32_t shadowColor) {
  if (qov->pQovGraphics->bTextShadows) {
    Vec3 position = owner->position;
    UColor color = owner->color;
    owner->position = position + Vec3(dx, dy, dz);
    // drawText reads the owner's transform, not its position, so the transform must be recomputed
    // after the move and again after the restore.
    owner->calcXform();
    owner->color = shadowColor;
    // The shadow is drawn before the text, so that the text lies over it.
    drawText(owner, alignment, text);
    owner->position = position;
    owner->calcXform();
    owner->color = color;
  }
  drawText(owner, alignment, text);
}

FontQuadCacheEntry* FontQuad::createCacheTexture() {
  Texture* texture = new Texture(kCacheSize, kCacheSize);
  cacheTextures.appendChild(texture);
  texture->clear(nullptr, bClearCacheToWhite);
  // One spare pixel line keeps neighbouring rows apart. A maxHeight of 20 makes rows of 21, so 256
  // / 21 = 12 rows; drawText's height test guarantees at least one.
  int32_t rowHeight = maxHeight + 1;
  int32_t rows = kCacheSize / rowHeight;
  qovLog("FontQuad::createCacheTexture", "Creating new cache texture (%d cache entries).", rows);
  FontQuadCacheEntry* first = nullptr;
  for (int32_t i = 0; i < rows; i++) {
    auto* entry = new FontQuadCacheEntry(this, texture, 0, i * rowHeight, (i + 1) * rowHeight, kCacheSize);
    cacheEntries.appendChild(entry);
    if (!first) first = entry;
  }
  return first;
}

FontQuadCacheEntry* FontQuad::findFreeCacheEntry() {
  for (BasicLink* node = cacheEntries.firstChild; node; node = node->next) {
    auto* entry = static_cast<FontQuadCacheEntry*>(node);
    // With a TTL of 2, a row last drawn in frame 10 is free from frame 13. Even a TTL of 0
    // protects rows already drawn in the current frame from being overwritten.
    if (entry->lastUsedFrame + cacheTTLframes < qov->frameNumber) return entry;
  }
  return createCacheTexture();
}

FontQuadCacheEntry* FontQuad::getCacheEntry(const std::string& text) {
  for (BasicLink* node = cacheEntries.firstChild; node; node = node->next) {
    auto* entry = static_cast<FontQuadCacheEntry*>(node);
    // A row whose reservation ran out still serves its text until another text takes it over.
    if (entry->text == text) return entry;
  }
  FontQuadCacheEntry* entry = findFreeCacheEntry();
  entry->fillCache(text);
  return entry;
}
