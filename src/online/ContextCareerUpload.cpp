/*
 * Builds the fixed-size career record and sends it together with the profile file. The record is
 * filled field by field at fixed offsets and signed last. startUpload adds it to the request
 * first, then saves the profiles, reads the file back and adds that; if saving or reading fails,
 * stop drops the uploader, so neither part is sent.
 */
#include "online/ContextCareerUpload.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/MD5Digest.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenHelpers.h"
#include "language/TextKeys.h"
#include "online/HttpUpload.h"

namespace {
constexpr size_t kSettingsOffset = 16, kSettingsBytes = 88;
constexpr size_t kNameOffset = 104, kIdOffset = 120, kCounterOffset = 124, kMedalOffset = 208;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void putInt32(ContextCareerUpload::CareerRecord& record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// Whole seconds, truncated toward zero and kept inside the 32-bit range (a damaged value
// must not make the conversion undefined).
int32_t wholeSeconds(double seconds) {
  // NaN fails both comparisons below and would otherwise reach the cast. Other examples: -1.9
  // gives -1, and 3e9 gives 2147483647.
  if (std::isnan(seconds)) return 0;
  if (seconds >= 2147483647.0) return INT32_MAX;
  if (seconds <= -2147483648.0) return INT32_MIN;
  return int32_t(seconds);
}
}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(ContextCareerUpload, ContextUploadScreen);

ContextCareerUpload::ContextCareerUpload()
    : ContextUploadScreen(TextId::UPLOADCAREER, {TextId::UPLOADTEXT1, TextId::UPLOADTEXT2, TextId::UPLOADTEXT3}) {}

ContextCareerUpload::~ContextCareerUpload() = default;

ContextCareerUpload::CareerRecord ContextCareerUpload::buildCareerRecord(const HstRecord& settings,
                                                                         const ProfileData& profile) {
  CareerRecord record{};
  // The image must hold at least kSettingsBytes (88) bytes, since the copy does not look at its
  // size.
  const std::vector<uint8_t> settingsImage = settings.toBytes();
  std::memcpy(&record[kSettingsOffset], settingsImage.data(), kSettingsBytes);
  std::memcpy(&record[kNameOffset], profile.name, ProfileData::NAME_SIZE);
  putInt32(record, kIdOffset, profile.id);

  const CareerStats& stats = profile.careerStats;
  size_t at = kCounterOffset;
  for (int n = 1; n <= CareerStats::COUNTER_COUNT; ++n) {
    putInt32(record, at, uint32_t(stats.counter(n)));
    at += 4;
    // Play time sits between counters 2 and 3. Counters 1 and 2 go to 124 and 128, play time to
    // 132, and counter 3 starts at 136. With 20 counters that makes 21 values of 4 bytes, so the
    // loop ends at 124 + 84 = 208, which the assertion checks.
    if (n == 2) {
      putInt32(record, at, uint32_t(wholeSeconds(stats.playTime)));
      at += 4;
    }
  }
  QOV_ASSERT(at == kMedalOffset);
  for (int medal = 0; medal < ProfileData::MEDAL_COUNT; ++medal)
    putInt32(record, kMedalOffset + 4 * size_t(medal), uint32_t(profile.medalCount[medal]));

  // Has to come last: the digest covers the whole record while its first 16 bytes are still zero,
  // and is then copied into them. A field changed afterwards would no longer match it.
  MD5Digest digest;
  digest.compute(MD5_RECORD_SALT, record.data(), RECORD_SIZE);
  std::memcpy(record.data(), digest.bytes, sizeof(digest.bytes));
  return record;
}

void ContextCareerUpload::startUpload() {
  nextButton->bDisabled = 1;
  ProfileManager& profiles = *application->profileManager;
  const CareerRecord record = buildCareerRecord(settings(), profiles.current());
  addText(TextId::STARTINGDOTS);
  createUploader("/qz5/careerupload.php");
  const std::string path = ProfileData::getProfileFilePath();
  uploader->addPart("PROfile", partFileName(path), record.data(), RECORD_SIZE);
  // Without the file as just stored there is nothing complete to send (an older file on disk
  // would not match the record); Cancel is the way out.
  if (!profiles.saveFile()) return stop(TextId::PROFILESAVEFAILED);
  // Read back from disk, so the part carries the stored bytes and not the profiles in memory.
  std::vector<uint8_t> file;
  if (!readDiskFile(path, file)) return stop(TextId::PROFILEREADFAILED);
  uploader->addPart("PROdiskfile", partFileName(path), file.data(), uint32_t(file.size()));
  uploader->start();
}

void ContextCareerUpload::stop(int what) {
  // The uploader already holds the record part at this point; resetting it discards that request
  // before it is started.
  uploader.reset();
  addLine(screens::textWith(what, ProfileData::getProfileFileName()));
  addText(TextId::FAILED);
}
