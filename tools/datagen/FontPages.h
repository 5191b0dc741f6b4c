#pragma once
// Glyph pages of a bitmap font: one frame per symbol code, in code order, rendered with FreeType.
#include <string>
#include <vector>

#include "Manifest.h"
#include "Sheet.h"

constexpr int FONT_PAGE_SIZE = 256;

// The Unicode character drawn for a byte of a code page (1252 or 1250), with the game's symbol
// glyphs below 0x20 and the dotless i at 0x7F; 0 when the cell stays empty. Bytes a 1250 page
// leaves undefined fall back to their 1252 character, so Western texts still find glyphs.
char32_t fontCharacter(int codePage, int code);
// Pages for a fontset row ("face", "px", "first", "spacing", "outline", "single").
std::vector<Sheet> buildFontPages(const ManifestRow& row, int codePage);
// Extra pages of a fontset row: one frame per character of `symbols`, which are the font's symbols
// from 256 on, drawn with the CJK face a little smaller than "px", on the row's baseline and line
// height. Throws when the face lacks a character.
std::vector<Sheet> buildExtraFontPages(const ManifestRow& row, const std::vector<char32_t>& symbols);
