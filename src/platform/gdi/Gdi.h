#pragma once
// GDI-shaped font description and text-format constants (platform layer).
#include <cstdint>

constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
  int32_t lfHeight;  // > 0: cell height in pixels; < 0: character (em) height; 0: default
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;
constexpr uint8_t DEFAULT_CHARSET = 1;

constexpr uint32_t DT_LEFT = 0x0, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_NOPREFIX = 0x800;
