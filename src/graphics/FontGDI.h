#pragma once
// The engine's debug font: a system font through the D3DX font object, drawing plain
// single-byte text in back-buffer pixels (top-left origin), opaque white. Used by the console
// and the frame statistics overlay.
#include <cstdint>

#include "engine/QovBase.h"
#include "platform/gdi/Gdi.h"

class ID3DXFont;

class FontGDI : public QovBase {
  QOV_DECLARE_CLASS(FontGDI)
public:
  FontGDI();
  ~FontGDI() override;

  void createDXobject();
  void onQOVmodeChange(int oldMode, int newMode) override;
  void drawText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));

  ID3DXFont* dxFont = nullptr;  // null while the device is lost
  int32_t height = 12;
  LOGFONTA logfont = {};
};
