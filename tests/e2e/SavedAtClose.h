#pragma once
// What the real game saves as it closes (the user configuration, the profiles, the settings with
// the time played), read back from its data folder. Needs a RecordEngine for the file manager.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

// The settings count the time played in whole seconds of the monotonic clock
// (HstRecord::playTimeClock), from the record's load early in the start: a test lets the game play
// through two of its ticks before the close, so that a second is counted however the close falls,
// on a machine however quick.
inline void playThroughTwoClockTicks() {
  const int64_t begun = HstRecord::playTimeClock();
  while (HstRecord::playTimeClock() < begun + 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

inline std::string savedFolder(const GameFolder& game) { return (game.dataPath / "3.72").string() + "/"; }

// What of a close's saving is missing from a data folder (ending in '/'): "" when all of it is
// there and no temporary file is left.
inline std::string missingFromClose(const std::string& folder) {
  std::string missing;
  // The configuration gets the screen and sound keys and the warning only as the game ends.
  const std::string config = readWholeFile(folder + "QZ5.cfg");
  for (const char* key : {"warning=You may edit", "defaultLanguage=0", "[QovGraphics]", "screenWidth=", "[QovAudio]",
                          "frequency="})
    if (config.find(key) == std::string::npos) missing += std::string("QZ5.cfg without ") + key + "; ";
  if (savedRecord(folder, "QZ5.pro", ProfileManager::BODY_SIZE).empty()) missing += "no profiles (QZ5.pro); ";
  const std::vector<uint8_t> settings = savedRecord(folder, "QZ5.hst", HstRecord::STORED_SIZE);
  if (settings.empty() || le32At(settings, kTotalPlayTimeAt) <= 0)
    missing += "no time played in the settings (QZ5.hst), counted at the end; ";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".tmp") missing += "a temporary file left: " + entry.path().string() + "; ";
  return missing;
}

inline std::string missingFromClose(const GameFolder& game) { return missingFromClose(savedFolder(game)); }
