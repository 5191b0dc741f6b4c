#pragma once
// Player records as a hostile editor leaves them: words of an unpacked record set to extreme or
// random values and the record packed and signed again, so that the game trusts it; and the
// application reloaded from such records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileManager.h"
#include "engine/LittleEndian.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"

namespace hostile {

// Iteration i of a campaign draws from the seed kCampaignSeed + i.
constexpr uint32_t kCampaignSeed = 20261215u;

using NamedImage = std::pair<std::string, std::vector<uint8_t>>;

// A campaign's length: QZ5_TEST_SWEEP_ITERATIONS when set to a positive number, else `quick`.
inline int iterationCount(int quick) {
  const char* text = std::getenv("QZ5_TEST_SWEEP_ITERATIONS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : quick;
}

inline uint32_t hostileValue(std::mt19937& draw) {
  switch (draw() % 6) {
    case 0: return 0xFFFFFFFFu;
    case 1: return 0x80000000u;
    case 2: return 0x7FFFFFFFu;
    case 3: return uint32_t(draw());
    case 4: return uint32_t(draw() & 0xFF);
    default: return 0u;
  }
}

// Sets 1 to 48 words at four-byte offsets to hostile values; the words set, as " offset=value".
inline std::string setHostileWords(std::vector<uint8_t>& body, std::mt19937& draw) {
  std::string words;
  const int count = 1 + int(draw() % 48);
  for (int k = 0; k < count; k++) {
    const size_t at = (draw() % std::max<size_t>(1, body.size() - 3)) & ~size_t(3);
    const uint32_t value = hostileValue(draw);
    putLE32(&body[at], value);
    char text[32];
    std::snprintf(text, sizeof(text), " %zu=0x%x", at, unsigned(value));
    words += text;
  }
  return words;
}

// Ends the application without saving, writes the records as the game writes them (packed and
// signed) and starts a new application, which loads them.
inline void reloadWith(std::unique_ptr<GameApplication>& app, const std::vector<NamedImage>& records) {
  if (app) app->profileManager->bFileLeft = app->hstRecord->bFileLeft = true;
  app.reset();
  for (const auto& [name, image] : records)
    ASSERT_TRUE(qov->fileManager->savePackedFile(image.data(), uint32_t(image.size()), getAppDataPath(true), name,
                                                 "3.72"));
  app = std::make_unique<GameApplication>();
}

}  // namespace hostile
