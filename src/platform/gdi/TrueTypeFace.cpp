/*
 * Finds a font file for a LOGFONTA through fontconfig, opens it with FreeType at the requested
 * height and renders single code page 1252 bytes to 8-bit coverage. open calls findFaceFile first,
 * then loads and sizes the face, and returns an object only when every step succeeded; on failure
 * the destructor frees whatever was already set up. renderByte draws through that one face, whose
 * glyph slot is overwritten by each load, so the pixels are copied out before it returns.
 */
#include "platform/gdi/TrueTypeFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Code points of the bytes 0x80..0x9F in code page 1252 (0 where the page has no character).
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// FreeType's 26.6 values count 64ths of a pixel; adding 32 rounds to nearest: 90 (1.41 px) gives
// 122 >> 6 = 1, and 96 (1.5 px) gives 128 >> 6 = 2.
int roundedPixels(FT_Pos value26_6) { return static_cast<int>((value26_6 + 32) >> 6); }

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// fontconfig's closest face to the family in the weight asked, scalable; null when it has none.
PatternPtr matchFamily(FcConfig* config, const std::string& family, bool bBold) {
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  if (!pattern) return PatternPtr(nullptr, &FcPatternDestroy);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  // fontconfig expects both substitutions before a match: the first applies the configuration's
  // rules, the second fills in what the pattern still leaves unset.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // The match is a new pattern owned by the caller, so it gets its own PatternPtr.
  return PatternPtr(FcFontMatch(config, pattern.get(), &result), &FcPatternDestroy);
}

// fontconfig names a face under several families (localized ones too); any may be the one.
// FcStrCmpIgnoreCase folds ASCII only, whatever the locale.
bool hasFamily(FcPattern* match, const std::string& family) {
  // The strings returned belong to the pattern and must not be freed here. The loop ends at the
  // first index without a family.
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; i++)
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  return false;
}

// Copies the object's first value, so the result outlives the pattern; a missing value becomes an
// empty string.
std::string stringOf(FcPattern* match, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(match, object, 0, &value) != FcResultMatch || !value) return "";
  return reinterpret_cast<const char*>(value);
}
}  // namespace

// Reports failure through an empty path, with wantedFamily filled in even then.
TrueTypeFace::FaceFile TrueTypeFace::findFaceFile(const LOGFONTA& logfont) {
  FaceFile found;
  // A name that fills all LF_FACESIZE bytes has no terminator, so the length is bounded.
  const std::string named(logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
  found.wantedFamily = named.empty() ? kDefaultFamily : named;
  // A configuration of its own, read as the system has it now, released when done.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), &FcConfigDestroy);
  if (!config) return found;
  const bool bBold = logfont.lfWeight >= 600;
  PatternPtr match = matchFamily(config.get(), found.wantedFamily, bBold);
  // FcFontMatch returns the closest face even when the family is not installed, so the name has to
  // be checked. The monospace replacement is taken under whatever name it has.
  if (!match || !hasFamily(match.get(), found.wantedFamily)) {
    found.bStandIn = true;
    match = matchFamily(config.get(), "monospace", bBold);
  }
  if (!match) return found;
  found.path = stringOf(match.get(), FC_FILE);
  found.family = stringOf(match.get(), FC_FAMILY);
  // The index selects a face within a file that holds several, such as a TrueType collection.
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &found.index) != FcResultMatch) found.index = 0;
  return found;
}

TrueTypeFace* TrueTypeFace::open(const LOGFONTA& logfont) {
  TrueTypeFace* result = new TrueTypeFace;
  // library is nulled so that the destructor does not release a library that was never
  // initialised.
  if (FT_Init_FreeType(&result->library) != 0) {
    result->library = nullptr;
    delete result;
    return nullptr;
  }
  result->source = findFaceFile(logfont);
  const FaceFile& file = result->source;
  if (file.path.empty() || FT_New_Face(result->library, file.path.c_str(), file.index, &result->face) != 0)
    result->face = nullptr;
  if (!result->face) {
    delete result;
    return nullptr;
  }
  // GDI heights: positive asks for the cell (ascent + descent), negative for the em size.
  FT_Size_RequestRec request = {};
  request.type = logfont.lfHeight > 0 ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
  // Height 0 becomes a 16-pixel em; -12 becomes a 12-pixel em, requested as 12 << 6 = 768.
  long pixels = logfont.lfHeight == 0 ? 16 : std::labs(static_cast<long>(logfont.lfHeight));
  request.height = pixels << 6;
  if (FT_Request_Size(result->face, &request) != 0) {
    delete result;
    return nullptr;
  }
  const FT_Size_Metrics& metrics = result->face->size->metrics;
  result->ascent = roundedPixels(metrics.ascender);
  // FreeType's descender is normally negative, below the baseline; descent is kept as a positive
  // distance.
  result->descent = roundedPixels(-metrics.descender);
  // Ascent and descent are rounded separately and may miss the cell by a pixel: for height 16 with
  // ascent 13, descent is set to 3 even if it rounded to 4.
  if (logfont.lfHeight > 0) result->descent = static_cast<int>(pixels) - result->ascent;  // exact cell height
  return result;
}

// The face goes first: FT_Done_FreeType also destroys the library's faces, so the reverse order
// would release the face twice.
TrueTypeFace::~TrueTypeFace() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
}

// Outside 0x80..0x9F the page agrees with Unicode, so the byte is its own code point: 0x80 gives
// 0x20AC, 0xE9 stays 0xE9.
uint32_t TrueTypeFace::byteToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

// Clears the glyph first and fills it only after the last check, so a false return leaves it
// empty.
bool TrueTypeFace::renderByte(uint8_t byte, Glyph& glyph) {
  glyph = Glyph();
  uint32_t codepoint = byteToUnicode(byte);
  // Drops control characters and also the bytes code page 1252 leaves unassigned, which map to 0.
  if (codepoint < 0x20) return false;
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  // Index 0 is the font's missing-glyph shape; it is refused rather than drawn.
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // A glyph without rows, such as a space, passes whatever its pixel mode: it has no pixels but
  // still needs its advance.
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0) return false;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.advance = roundedPixels(slot->advance.x);
  // coverage is packed at width bytes per row, while the bitmap's rows are pitch bytes apart and
  // may carry padding, so the two use different strides.
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; y++)
    for (int x = 0; x < glyph.width; x++)
      glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = bitmap.buffer[y * bitmap.pitch + x];
  return true;
}
