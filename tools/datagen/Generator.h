#pragma once
// Turns the manifest into archive entries and writes the archives.
#include <cstdint>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Sheet.h"

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct GeneratedData {
  std::vector<ArchiveEntry> main;    // QZ5.dat
  std::vector<ArchiveEntry> cp1250;  // QZ5.dat.1250
};

// Every file of the manifest, each file made once (rows may share a file), in manifest order.
// Work is spread over `threads` workers; the result does not depend on their number.
GeneratedData generate(const Manifest& manifest, int threads);
// Texture sheets only (for the contact sheet): one per distinct texture file, plus font pages.
std::vector<std::pair<std::string, Sheet>> paintAll(const Manifest& manifest);
// Writes a WAD archive with the game's writer; names padded from a fixed seed.
bool writeArchive(const std::vector<ArchiveEntry>& entries, const std::string& path);
std::string fontPageName(const std::string& folder, int codePage, int page);
