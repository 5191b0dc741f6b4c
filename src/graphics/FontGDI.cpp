#include "graphics/FontGDI.h"

QOV_IMPLEMENT_CLASS(FontGDI, QovBase, "FontGDI");

FontGDI::FontGDI() { createDXobject(); }

FontGDI::~FontGDI() = default;

void FontGDI::createDXobject() { bDeviceObject = true; }

void FontGDI::onQOVmodeChange(int oldMode, int newMode) {
  if (oldMode == 2 && newMode == 1) bDeviceObject = false;
  if (oldMode == 1 && newMode == 2) createDXobject();
}

void FontGDI::drawText(int, int, const char*, ...) {}
