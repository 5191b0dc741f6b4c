#pragma once
// Turns the manifest into archive entries and writes the archives.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Sheet.h"

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A code-page archive QZ5.dat.<name>: font pages whose bytes are drawn as code page `codePage`,
// and, where `bHasSymbols`, extra pages for the symbols from 256 on of that language's texts.
struct CodePageArchive {
  std::string name;
  int codePage;
  bool bHasSymbols;
};
const std::vector<CodePageArchive>& codePageArchives();

// The characters of symbols 256, 257, ... per code-page archive name ("Japanese", "Korean").
using SymbolTables = std::map<std::string, std::vector<char32_t>>;
// Reads the symbol tables the text converter writes (symbols-<name>.txt in `folder`) for every
// archive that has symbols. Throws on a missing or malformed table.
SymbolTables loadSymbolTables(const std::string& folder);
// One table's text: "# comment" lines and "<symbol>\tU+<hex>\t<character>" lines, symbols
// counting up from 256 without gaps and below 1024. Throws with the line number otherwise.
std::vector<char32_t> parseSymbolTable(const std::string& text);

struct GeneratedData {
  std::vector<ArchiveEntry> main;                                 // QZ5.dat
  std::map<std::string, std::vector<ArchiveEntry>> codePages;     // QZ5.dat.<name>
};

// Every file of the manifest, each file made once (rows may share a file), in manifest order.
// Work is spread over `threads` workers; the result does not depend on their number.
GeneratedData generate(const Manifest& manifest, const SymbolTables& symbols, int threads);
// Texture sheets only (for the contact sheet): one per distinct texture file, plus font pages.
std::vector<std::pair<std::string, Sheet>> paintAll(const Manifest& manifest);
// Writes a WAD archive with the game's writer; names padded from a fixed seed.
bool writeArchive(const std::vector<ArchiveEntry>& entries, const std::string& path);
// Page `page` (from 1) of a font set: "gfx/font/<folder>-<page>.tga" in the main archive (empty
// `archive`), "gfx/font/<archive>/<folder>-<page>.tga" in a code-page archive, and
// "gfx/font/<archive>/extra-<folder>-<page>.tga" for its extra pages.
std::string fontPageName(const std::string& folder, const std::string& archive, int page, bool bExtra = false);
