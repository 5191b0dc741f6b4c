#include "Generator.h"

#include <atomic>
#include <set>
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

// The entries one row produces: main archive in `main`, code-page archive in `extra`.
void makeRow(const ManifestRow& row, int serial, Entries& main, Entries& extra) {
  if (row.kind == "texture") {
    addSheet(main, row.file, paintTexture(row));
  } else if (row.kind == "fontset") {
    for (int codePage : {1252, 1250}) {
      std::vector<Sheet> pages = buildFontPages(row, codePage);
      for (size_t i = 0; i < pages.size(); i++)
        addSheet(codePage == 1252 ? main : extra, fontPageName(row.file, codePage, int(i) + 1), pages[i]);
    }
  } else if (row.kind == "sound" || row.kind == "music") {
    float quality = row.kind == "music" ? MUSIC_QUALITY : SOUND_QUALITY;
    main.push_back({row.file, encodeOgg(synthesize(row), quality, serial)});
  }
}

}  // namespace

std::string fontPageName(const std::string& folder, int codePage, int page) {
  std::string prefix = codePage == 1250 ? "gfx/font/1250/" : "gfx/font/";
  return prefix + folder + "-" + std::to_string(page) + ".tga";
}

GeneratedData generate(const Manifest& manifest, int threads) {
  std::vector<const ManifestRow*> work;
  std::set<std::string> seen;
  for (const ManifestRow& row : manifest.rows)
    if (row.kind != "font" && seen.insert(row.kind + ":" + row.file).second) work.push_back(&row);
  std::vector<Entries> main(work.size()), extra(work.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < work.size(); i = next++) makeRow(*work[i], 1000 + int(i), main[i], extra[i]);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; t++) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  GeneratedData data;
  for (size_t i = 0; i < work.size(); i++) {
    for (ArchiveEntry& e : main[i]) data.main.push_back(std::move(e));
    for (ArchiveEntry& e : extra[i]) data.cp1250.push_back(std::move(e));
  }
  return data;
}

std::vector<std::pair<std::string, Sheet>> paintAll(const Manifest& manifest) {
  std::vector<std::pair<std::string, Sheet>> sheets;
  std::set<std::string> seen;
  for (const ManifestRow& row : manifest.rows) {
    if (!seen.insert(row.file).second) continue;
    if (row.kind == "texture") sheets.emplace_back(row.name, paintTexture(row));
    if (row.kind != "fontset") continue;
    std::vector<Sheet> pages = buildFontPages(row, 1252);
    for (size_t i = 0; i < pages.size(); i++) sheets.emplace_back(fontPageName(row.file, 1252, int(i) + 1), pages[i]);
  }
  return sheets;
}

bool writeArchive(const std::vector<ArchiveEntry>& entries, const std::string& path) {
  crtSrand(NAME_PADDING_SEED);
  WadWriter writer(true);
  for (const ArchiveEntry& entry : entries) writer.addFile(entry.name, entry.bytes);
  return writer.write(path);
}
