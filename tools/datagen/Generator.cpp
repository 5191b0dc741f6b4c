/*
 * Turns manifest rows into named archive entries and hands them to the game's archive writer.
 * generate() first reduces the rows to distinct work items, lets several threads run makeRow on
 * them, then joins the results in manifest order. Workers share only an atomic counter and the
 * first caught exception, as each item has its own result slots. Symbol tables have to be loaded
 * before generate(), because font sets look them up by archive name while the workers run.
 */
#include "Generator.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Audio.h"
#include "FontPages.h"
#include "engine/WadWriter.h"
#include "platform/win32/CRandom.h"

namespace {

constexpr uint32_t NAME_PADDING_SEED = 0x515A35;
constexpr float SOUND_QUALITY = 0.1f;
constexpr float MUSIC_QUALITY = 0.0f;

using Entries = std::vector<ArchiveEntry>;

void addSheet(Entries& out, const std::string& file, const Sheet& sheet) {
  out.push_back({file, encodeSheet(sheet, isJpegName(file))});
  if (sheet.frames.size() > 1) {
    std::string ini = frameIni(sheet.frames);
    out.push_back({file + ".ini", std::vector<uint8_t>(ini.begin(), ini.end())});
  }
}

void addPages(Entries& out, const std::vector<Sheet>& pages, const std::string& folder, const std::string& archive,
              bool bExtra) {
  // Page numbers start at 1 while the vector starts at 0, so pages[0] becomes "...-1.tga".
  for (size_t i = 0; i < pages.size(); i++) addSheet(out, fontPageName(folder, archive, int(i) + 1, bExtra), pages[i]);
}

// A font set's pages: Western ones in `main`, each code-page archive's in `archives` (same order
// as codePageArchives()). A single-page set (the tiny font) reads no extra pages.
void makeFontPages(const ManifestRow& row, const SymbolTables& symbols, Entries& main, std::vector<Entries>& archives) {
  // Built once and reused below for each archive whose code page is 1252, so only the 1250 archive
  // needs a second rendering.
  std::vector<Sheet> western = buildFontPages(row, 1252);
  addPages(main, western, row.file, "", false);
  for (size_t a = 0; a < codePageArchives().size(); a++) {
    const CodePageArchive& archive = codePageArchives()[a];
    addPages(archives[a], archive.codePage == 1252 ? western : buildFontPages(row, archive.codePage), row.file,
             archive.name, false);
    // symbols.at() throws when the archive has no table, which stops the run instead of leaving
    // the extra pages out.
    if (archive.bHasSymbols && row.number("single", 0) <= 0)
      addPages(archives[a], buildExtraFontPages(row, symbols.at(archive.name)), row.file, archive.name, true);
  }
}

// The entries one row produces: main archive in `main`, code-page archives in `archives`.
void makeRow(const ManifestRow& row, int serial, const SymbolTables& symbols, Entries& main,
             std::vector<Entries>& archives) {
  // A kind that matches no branch adds nothing; generate() already drops "font" rows.
  if (row.kind == "texture") {
    addSheet(main, row.file, paintTexture(row));
  } else if (row.kind == "fontset") {
    makeFontPages(row, symbols, main, archives);
  } else if (row.kind == "sound" || row.kind == "music") {
    float quality = row.kind == "music" ? MUSIC_QUALITY : SOUND_QUALITY;
    main.push_back({row.file, encodeOgg(synthesize(row), quality, serial)});
  }
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The message has no path because loadSymbolTables() puts it in front when it rethrows.
  if (!in) throw std::runtime_error("cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

const std::vector<CodePageArchive>& codePageArchives() {
  // The position in this list is also the index into the per-archive result slots, so each loop
  // over archives has to use this same order. The static is initialised once even when workers
  // call this at the same time.
  static const std::vector<CodePageArchive> list = {
      {"1250", 1250, false}, {"Japanese", 1252, true}, {"Korean", 1252, true}};
  return list;
}

std::vector<char32_t> parseSymbolTable(const std::string& text) {
  std::vector<char32_t> symbols;
  std::istringstream in(text);
  std::string line;
  // Skipped lines are counted too, so the number in an error matches the line in the text file.
  for (int number = 1; std::getline(in, line); number++) {
    if (line.empty() || line[0] == '#') continue;
    unsigned symbol = 0, codePoint = 0;
    int used = 0;
    // %n does not add to sscanf's result, so 2 means both numbers were read, and `used` stays 0
    // unless the match got past the hex digits.
    bool bRead = std::sscanf(line.c_str(), "%u\tU+%x%n", &symbol, &codePoint, &used) == 2 && used > 0;
    // The expected symbol follows from how many were stored: after two entries only 258 is
    // accepted. Index i of the result therefore always stands for symbol 256 + i.
    if (!bRead || symbol != 256 + symbols.size() || symbol > 1023 || codePoint < 0x80 || codePoint > 0x10FFFF)
      throw std::runtime_error("symbol table line " + std::to_string(number) + ": \"" + line + "\"");
    symbols.push_back(char32_t(codePoint));
  }
  return symbols;
}

SymbolTables loadSymbolTables(const std::string& folder) {
  SymbolTables tables;
  for (const CodePageArchive& archive : codePageArchives()) {
    // Archives without symbols get no key in the map at all.
    if (!archive.bHasSymbols) continue;
    std::string path = folder + "/symbols-" + archive.name + ".txt";
    try {
      tables[archive.name] = parseSymbolTable(readText(path));
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(path + ": " + error.what());
    }
  }
  return tables;
}

std::string fontPageName(const std::string& folder, const std::string& archive, int page, bool bExtra) {
  std::string prefix = archive.empty() ? "gfx/font/" : "gfx/font/" + archive + "/";
  return prefix + (bExtra ? "extra-" : "") + folder + "-" + std::to_string(page) + ".tga";
}

GeneratedData generate(const Manifest& manifest, const SymbolTables& symbols, int threads) {
  std::vector<const ManifestRow*> work;
  std::set<std::string> seen;
  // The key joins kind and file, so the first row naming a file supplies its parameters and later
  // rows of the same kind are ignored. The pointers refer into `manifest`, which must stay
  // unchanged until the workers are joined.
  for (const ManifestRow& row : manifest.rows)
    if (row.kind != "font" && seen.insert(row.kind + ":" + row.file).second) work.push_back(&row);
  const size_t archiveCount = codePageArchives().size();
  // Both vectors get their full size before a thread starts. Worker i writes only to slot i and
  // nothing is resized, so the results need no lock.
  std::vector<Entries> main(work.size());
  std::vector<std::vector<Entries>> archives(work.size(), std::vector<Entries>(archiveCount));
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto worker = [&] {
    // next++ is atomic, so each index is handed to exactly one worker.
    for (size_t i = next++; i < work.size(); i = next++) {
      try {
        // The Ogg serial comes from the item's position, not from the thread, which keeps the
        // output equal for any thread count.
        makeRow(*work[i], 1000 + int(i), symbols, main[i], archives[i]);
      } catch (...) {
        // An exception leaving a thread function would end the process, so it is stored here. Only
        // the first one caught is kept, and the other items still run.
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // The loop starts at 1 because the calling thread works too: threads = 4 creates three, and 1 or
  // less creates none.
  for (int t = 1; t < threads; t++) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  // Read only after every join, so no lock is needed here.
  if (failure) std::rethrow_exception(failure);
  GeneratedData data;
  for (size_t i = 0; i < work.size(); i++) {
    for (ArchiveEntry& e : main[i]) data.main.push_back(std::move(e));
    for (size_t a = 0; a < archiveCount; a++)
      for (ArchiveEntry& e : archives[i][a]) data.codePages[codePageArchives()[a].name].push_back(std::move(e));
  }
  return data;
}

std::vector<std::pair<std::string, Sheet>> paintAll(const Manifest& manifest) {
  std::vector<std::pair<std::string, Sheet>> sheets;
  std::set<std::string> seen;
  for (const ManifestRow& row : manifest.rows) {
    if (!seen.insert(row.file).second) continue;
    // Textures are listed under the row's name, font pages under their archive path.
    if (row.kind == "texture") sheets.emplace_back(row.name, paintTexture(row));
    if (row.kind != "fontset") continue;
    std::vector<Sheet> pages = buildFontPages(row, 1252);
    for (size_t i = 0; i < pages.size(); i++) sheets.emplace_back(fontPageName(row.file, "", int(i) + 1), pages[i]);
  }
  return sheets;
}

bool writeArchive(const std::vector<ArchiveEntry>& entries, const std::string& path) {
  // Seeding on every call makes an archive's padding independent of which archives were written
  // before it.
  crtSrand(NAME_PADDING_SEED);
  WadWriter writer(true);
  for (const ArchiveEntry& entry : entries) writer.addFile(entry.name, entry.bytes);
  return writer.write(path);
}
