#pragma once
// A system TrueType face rasterized with FreeType: the GDI font object of the platform layer.
// Single-byte text is read in the Western code page (1252).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

class TrueTypeFace {
public:
  // An 8-bit coverage bitmap, row 0 at the top, placed relative to the pen on the baseline.
  struct Glyph {
    int width = 0, height = 0;
    int left = 0;     // pen x to the bitmap's left edge
    int top = 0;      // baseline to the bitmap's top row (upwards)
    int advance = 0;  // whole pixels
    std::vector<uint8_t> coverage;
  };

  // The face a description without a face name gets: the one the set-up installs, so the text
  // looks the same on every machine.
  static constexpr const char* kDefaultFamily = "DejaVu Sans Mono";

  // Where a face was found.
  struct FaceFile {
    std::string path;  // empty when the system has no face at all
    int index = 0;     // the face within the file
    std::string family;
    std::string wantedFamily;
    bool bStandIn = false;  // the wanted family is missing: the system's monospaced face stands in
  };

  // Null when no face file can be found, opened or sized.
  static TrueTypeFace* open(const LOGFONTA& logfont);
  // The face file fontconfig has of the named family (kDefaultFamily when none is named), bold
  // for weights >= 600, scalable; when the system lacks that family, its monospaced face.
  static FaceFile findFaceFile(const LOGFONTA& logfont);
  ~TrueTypeFace();
  TrueTypeFace(const TrueTypeFace&) = delete;
  TrueTypeFace& operator=(const TrueTypeFace&) = delete;

  // The glyph of one code-page byte; false when the face cannot render it.
  bool renderByte(uint8_t byte, Glyph& glyph);
  static uint32_t byteToUnicode(uint8_t byte);

  int ascent = 0, descent = 0;  // whole pixels, both positive
  int lineHeight() const { return ascent + descent; }
  FaceFile source;

private:
  TrueTypeFace() = default;
  FT_LibraryRec_* library = nullptr;
  FT_FaceRec_* face = nullptr;
};
