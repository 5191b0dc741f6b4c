/*
 * Draws debug text through a D3DX font object that lives and dies with the Direct3D device.
 * Entering the frozen mode from the paused one releases the object and the way back creates it
 * anew; drawText draws nothing in between.
 */
#include "graphics/FontGDI.h"

#include <cstdarg>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "graphics/QovGraphics.h"
#include "platform/d3dx/D3DXFont.h"
#include "platform/gdi/TrueTypeFace.h"

QOV_IMPLEMENT_CLASS(FontGDI, QovBase, "FontGDI");

FontGDI::FontGDI() { createDXobject(); }

FontGDI::~FontGDI() {
  if (dxFont) dxFont->Release();
}

void FontGDI::createDXobject() {
  // Callable again at any time: the old object goes first, so repeated calls do not pile up
  // references.
  if (dxFont) dxFont->Release();
  dxFont = nullptr;
  logfont = {};
  logfont.lfHeight = height;
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = DEFAULT_CHARSET;
  IDirect3DDevice8* device = qov && qov->pQovGraphics ? qov->pQovGraphics->dxDevice : nullptr;
  HRESULT result = D3DXCreateFontIndirect(device, &logfont, &dxFont);
  if (FAILED(result))
    ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                        ErrorManager::getDXErrorString(result).c_str(),
                        "D3DXCreateFontIndirect(qov->pQovGraphics->dxDevice,&logfont,&dxFont)", QOV_FUNCTION,
                        extractFileName(__FILE__).c_str(), __LINE__);
  const TrueTypeFace::FaceFile& source = dxFont->typeface().source;
  if (source.bStandIn)
    qovLog(QOV_FUNCTION, "WARNING: the system has no face \"%s\"; drawing with %s (%s).",
           source.wantedFamily.c_str(), source.family.c_str(), source.path.c_str());
}

void FontGDI::onQOVmodeChange(int oldMode, int newMode) {
  // A font object holds device resources, so it is let go while frozen; the null pointer is what
  // drawText tests.
  if (oldMode == Qov::MODE_PAUSED && newMode == Qov::MODE_FROZEN && dxFont) {
    dxFont->Release();
    dxFont = nullptr;
  } else if (oldMode == Qov::MODE_FROZEN && newMode == Qov::MODE_PAUSED) {
    createDXobject();
  }
}

void FontGDI::drawText(int x, int y, const char* format, ...) {
  if (!dxFont) return;  // the device is lost: nothing is drawn until it returns
  va_list args;
  va_start(args, format);
  std::string text = stringFormatV(format, args);
  va_end(args);
  // The empty rectangle supplies just the top-left corner; DT_NOCLIP lets text run past it, and
  // DT_NOPREFIX draws ampersands as they are.
  RECT rect = {x, y, 0, 0};
  dxFont->DrawTextA(text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX, 0xFFFFFFFF);
}
