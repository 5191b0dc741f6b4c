/*
 * Measures a text run once, at construction; the font is not kept.
 */
#include "graphics/TextSegment.h"

#include "graphics/FontQuad.h"

TextSegment::TextSegment(const std::string& text, FontQuad* font, uint32_t color)
    : text(text), width(font->measureText(text, nullptr).width), color(color) {}
