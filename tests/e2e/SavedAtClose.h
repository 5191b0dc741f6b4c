#pragma once
// What the real game saves as it closes (the user configuration, the profiles, the settings with
// the time played), read back from its data folder. Needs a RecordEngine for the file manager.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

// A record (QZ5.pro, QZ5.hst) as the game's data folder holds it; empty when it does not load.
inline std::vector<uint8_t> savedRecord(const GameFolder& game, const std::string& name, int size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const std::string folder = (game.dataPath / "3.72").string() + "/";
  if (!qov->fileManager->loadPackedFile(bytes.data(), uint32_t(size), folder, name, "3.72")) return {};
  return bytes;
}

// What of a close's saving is missing from the data folder: "" when all of it is there.
inline std::string missingFromClose(const GameFolder& game) {
  constexpr size_t kTotalPlayTimeAt = 832;  // in the settings record, added to only as the game ends
  std::string missing;
  // The configuration gets the screen and sound keys and the warning only as the game ends.
  const std::string config = readWholeFile((game.dataPath / "3.72" / "QZ5.cfg").string());
  for (const char* key : {"warning=You may edit", "defaultLanguage=0", "[QovGraphics]", "screenWidth=", "[QovAudio]",
                          "frequency="})
    if (config.find(key) == std::string::npos) missing += std::string("QZ5.cfg without ") + key + "; ";
  if (savedRecord(game, "QZ5.pro", ProfileManager::BODY_SIZE).empty()) missing += "no profiles (QZ5.pro); ";
  const std::vector<uint8_t> settings = savedRecord(game, "QZ5.hst", HstRecord::STORED_SIZE);
  if (settings.empty() || le32At(settings, kTotalPlayTimeAt) <= 0)
    missing += "no time played in the settings (QZ5.hst), counted at the end; ";
  return missing;
}
