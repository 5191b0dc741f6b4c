/*
 * Keeps the player's settings, key bindings, high scores and play time in memory and moves them to
 * and from one fixed-size file image. Construction lays down defaults, then takes over an older
 * file or the current one, then forces the values into range; destruction adds the session's play
 * time and saves. Reading and writing both run through serialize, so its order of calls is the
 * file format. The two clocks are kept apart: one stamps dates, the other measures how long the
 * game ran.
 */
#include "frontend/HstRecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/LittleEndian.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/ProfileData.h"
#include "frontend/RecordStream.h"

namespace {
constexpr char kVersion[] = "3.72";
constexpr int ROWS_OFFSET = 88;

// Indexed like keyBindings, so sanitize can restore a single slot from the same index.
constexpr int32_t kDefaultKeys[HstRecord::KEY_COUNT] = {203, 30, 205, 32, 200, 17, 208,
                                                         45,  57, 42, 28,  29, 20};
// Most players the network game offers per internet connection type.
constexpr int32_t kPlayerLimit[4] = {2, 2, 3, 4};

FileManager& files() {
  QOV_ASSERT(qov && qov->fileManager);
  return *qov->fileManager;
}

// A 16-byte text field without a NUL gets one in its last byte.
bool terminate(char (&text)[16]) {
  if (strnlen(text, sizeof(text)) < sizeof(text)) return false;
  text[sizeof(text) - 1] = 0;
  return true;
}
}  // namespace

int64_t HstRecord::systemClock() { return static_cast<int64_t>(std::time(nullptr)); }

// libstdc++'s steady clock is CLOCK_MONOTONIC.
int64_t HstRecord::playTimeClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return playTimeAt(std::chrono::duration<double>(now).count());
}

int64_t HstRecord::playTimeAt(double monotonicSeconds) {
  // Rounds down to whole seconds after the stalls are taken off, so fractions of both count.
  return static_cast<int64_t>(std::floor(monotonicSeconds - TimeKeeper::stalledSeconds()));
}

HstRecord::HstRecord(Clock clock_, Clock playClock_) : clock(clock_), playClock(playClock_) {
  // The order matters: defaults make the record usable if no file loads, a migrated file replaces
  // them, and load overwrites either one only when a current file was read. sanitize comes last
  // because both files can hold values out of range.
  setDefaults();
  migrateOldFile();
  load();
  if (sanitize())
    qovLog("HstRecord::HstRecord", "WARNING: the settings held values out of range; corrected.");
}

HstRecord::~HstRecord() {
  addSessionPlayTime();
  save();
}

void HstRecord::addSessionPlayTime() {
  const int64_t now = playClock();
  // An end of 0 or one not yet reached falls back to now. With a start of 100, an end of 160 and
  // now at 175, 60 seconds are counted.
  const int64_t end = sessionEnd > 0 && sessionEnd < now ? sessionEnd : now;
  const int64_t played = end - sessionStart;
  // The sum is made in 64 bits and stops at INT32_MAX instead of wrapping. sessionStart is not
  // moved on, so a second call would count the same seconds again.
  if (played > 0)
    totalPlayTime = static_cast<int32_t>(std::min<int64_t>(int64_t(totalPlayTime) + played, INT32_MAX));
}

void HstRecord::serialize(RecordStream& stream) {
  // Fields go one by one because the image has no alignment gaps: netKeyword, for one, starts at
  // byte 687. Inserting, removing or resizing an entry shifts all that follow and must keep the
  // total at STORED_SIZE.
  stream.doBytes(gameName, sizeof(gameName));
  stream.doBytes(version, sizeof(version));
  stream.doBytes(reserved, sizeof(reserved));
  stream.doBytes(countryCode, sizeof(countryCode));
  stream.doBytes(unused86, sizeof(unused86));
  for (HighScoreRow& row : highScores) row.serialize(stream);
  stream.doInt32(detail);
  stream.doInt32(videoMode);
  stream.doInt32(maxFps);
  for (uint8_t* flag : {&bFullScreen, &bBilinearFilter, &bVSync, &bShowFps}) stream.doByte(*flag);
  stream.doInt32(soundQuality);
  stream.doInt32(soundVolume);
  stream.doInt32(musicVolume);
  stream.doByte(bInGameMusic);
  stream.doBytes(unused677, sizeof(unused677));
  stream.doInt32(controlSensitivity);
  for (uint8_t* flag : {&bAllowCheats, &bInGameHelp, &bSwapMouseButtons}) stream.doByte(*flag);
  stream.doBytes(netKeyword, sizeof(netKeyword));
  stream.doBytes(unused703, sizeof(unused703));
  stream.doByte(bNetWizardDone);
  stream.doBytes(masterServerAddress.getSockAddr(), NetAddress::SOCKADDR_SIZE);
  stream.doInt32(connectionType);
  stream.doInt32(maxPlayers);
  stream.doInt32(netSearchRange);
  stream.doInt32(unused748);
  stream.doInt32(countryIndex);
  for (float& v : location) stream.doFloat(v);
  for (int32_t& key : keyBindings) stream.doInt32(key);
  stream.doBytes(unused820, sizeof(unused820));
  stream.doInt64(runStartTime);
  stream.doInt32(totalPlayTime);
  stream.doByte(bNameEntryAtStart);
  stream.doBytes(unused837, sizeof(unused837));
}

std::vector<uint8_t> HstRecord::toBytes() const { return RecordStream::imageOf(*this, STORED_SIZE); }

bool HstRecord::fromBytes(const uint8_t* bytes, size_t size) {
  return RecordStream::readImage(*this, bytes, size, STORED_SIZE);
}

void HstRecord::setDefaults() {
  std::vector<uint8_t> image(STORED_SIZE);
  // 856 is a multiple of 4, so the 214 words fill the image exactly. Bytes not set afterwards keep
  // these random values, such as the unused fields and the rows' padding.
  for (int offset = 0; offset < STORED_SIZE; offset += 4) putLE32(&image[offset], makeRandomId());
  // The lengths 4 and 5 include the NUL; countryCode below has two bytes and takes none.
  std::memcpy(&image[0], "QZ5", 4);
  std::memcpy(&image[32], kVersion, 5);
  image[48] = 0;
  putLE32(&image[80], 0);
  std::memcpy(&image[84], "--", 2);
  // This overwrites every stored field, so it has to precede the two calls that set real values.
  fromBytes(image.data(), image.size());
  resetHighScores();
  setOptionDefaults();
}

void HstRecord::setOptionDefaults() {
  detail = 1;
  videoMode = 2;
  maxFps = 100;
  bFullScreen = 1;
  bBilinearFilter = 1;
  bVSync = 0;
  bShowFps = 0;
  soundQuality = 1;
  soundVolume = 24;
  musicVolume = 15;
  bInGameMusic = 1;
  controlSensitivity = 2;
  bAllowCheats = 0;
  bInGameHelp = 1;
  bSwapMouseButtons = 0;
  netKeyword[0] = 0;
  bNetWizardDone = 0;
  masterServerAddress = NetAddress();
  connectionType = 0;
  maxPlayers = 2;
  netSearchRange = 2;
  unused748 = 0;
  countryIndex = 0;
  location[0] = 0.0f;
  location[1] = 0.0f;
  location[2] = -1.0f;
  std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), keyBindings);
  runStartTime = clock();
  totalPlayTime = 0;
  bNameEntryAtStart = 1;
}

std::string HstRecord::getFileName() { return std::string(kGameShortNameText) + ".hst"; }

std::string HstRecord::getFilePath() { return getAppDataPath(true) + getFileName(); }

void HstRecord::migrateOldFile() {
  // A current file wins, so the older one is read only until the first successful save under the
  // new name.
  if (files().diskFileExists(getFilePath())) return;
  std::string folder = getAppDataPath(true) + "../3.60/";
  if (!files().diskFileExists(folder + getFileName())) return;
  std::vector<uint8_t> image(STORED_SIZE);
  // Reading into a local image leaves the defaults untouched on failure.
  if (!files().loadPackedFile(image.data(), STORED_SIZE, folder, getFileName(), "3.60")) return;
  fromBytes(image.data(), image.size());
  std::memcpy(version, kVersion, 5);
  // The stored tags are dropped, so migrated rows keep their scores but are no longer signed.
  for (HighScoreRow& row : highScores) std::memset(row.tag, 0, sizeof(row.tag));
}

void HstRecord::load() {
  std::vector<uint8_t> image(STORED_SIZE);
  FileManager::UserFileState state =
      files().loadUserPackedFile(image.data(), STORED_SIZE, getAppDataPath(true), getFileName(), kVersion);
  if (state == FileManager::USER_FILE_LOADED) fromBytes(image.data(), image.size());
  bFileLeft = state == FileManager::USER_FILE_LEFT;
  // Set after the image is read, since that brings in the start time of an earlier run.
  runStartTime = clock();
  sessionStart = playClock();
}

bool HstRecord::save() {
  // Refusing here keeps the unreadable file on disk for the whole session, the save on destruction
  // included.
  if (bFileLeft) return false;
  std::vector<uint8_t> image = toBytes();
  return files().savePackedFile(image.data(), STORED_SIZE, getAppDataPath(true), getFileName(),
                                kVersion);
}

void HstRecord::resetHighScores() {
  int64_t now = clock();
  for (int k = 0; k < ROW_COUNT; k++) {
    HighScoreRow& row = highScores[k];
    std::memset(row.tag, 0, sizeof(row.tag));
    row.name[0] = 0;
    // Scores run from 100000 down to 10000 and progress from 10 to 1. insertHighScore relies on
    // this descending order.
    row.score = 100000 - 10000 * k;
    row.progress = 10 - k;
    row.difficulty = 0;
    row.time = now;
  }
}

int HstRecord::insertHighScore(const char* name, int score, int progress, int difficulty,
                               bool bSign) {
  // Equal scores stay ahead of the new one: in a freshly reset table 80000 lands at index 3, while
  // 10000 passes all ten rows and returns -1.
  int k = 0;
  while (k < ROW_COUNT && highScores[k].score >= score) k++;
  if (k == ROW_COUNT) return -1;
  // Runs from the bottom up so that each row is copied before it is overwritten; the last row
  // drops out.
  for (int row = ROW_COUNT - 1; row > k; row--) highScores[row] = highScores[row - 1];

  HighScoreRow& row = highScores[k];
  std::memset(row.tag, 0, sizeof(row.tag));
  row.setName(name);
  row.score = score;
  row.progress = progress;
  row.difficulty = difficulty;
  row.time = clock();
  // The tag covers the row's other fields, so it is made after they are all set.
  if (bSign)
    row.sign();
  else
    row.markUnsigned();
  return k;
}

bool HstRecord::sanitize() {
  bool changed = false;
  // With |= each check runs even after an earlier one has changed something.
  changed |= clampRecordValue(maxFps, 25, 125);
  changed |= clampRecordValue(videoMode, 0, 4);
  changed |= clampRecordValue(soundQuality, 0, 2);
  changed |= clampRecordValue(soundVolume, 0, 24);
  changed |= clampRecordValue(musicVolume, 0, 24);
  changed |= clampRecordValue(detail, 0, 1);
  changed |= clampRecordValue(controlSensitivity, 0, 4);
  changed |= clampRecordValue(connectionType, 0, 3);
  // connectionType is the table index and must already be clamped: a stored 7 becomes 3, which
  // allows up to 4 players.
  changed |= clampRecordValue(maxPlayers, 2, kPlayerLimit[connectionType]);
  changed |= clampRecordValue(netSearchRange, 0, 2);
  changed |= clampRecordValue(countryIndex, 0, 240);
  for (int i = 0; i < KEY_COUNT; i++) {
    if (keyBindings[i] >= 0 && keyBindings[i] < KEY_CODE_COUNT) continue;
    keyBindings[i] = kDefaultKeys[i];
    changed = true;
  }
  changed |= terminate(netKeyword);
  if (masterServerAddress.getSockAddr()->sa_family != winsock::AF_INET) {
    masterServerAddress = NetAddress();
    changed = true;
  }
  float length = std::sqrt(location[0] * location[0] + location[1] * location[1] +
                           location[2] * location[2]);
  // A direction that is near zero, infinite or not a number can't be scaled to length 1, so it is
  // replaced by the default.
  if (!std::isfinite(length) || length < 1e-6f) {
    location[0] = location[1] = 0.0f;
    location[2] = -1.0f;
    changed = true;
  } else if (std::fabs(length - 1.0f) > 1e-3f) {
    // Keeps the direction and makes its length 1: (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8). Deviations up to 0.001 are left alone, so rounding alone doesn't report a change.
    for (float& v : location) v /= length;
    changed = true;
  }
  return changed;
}
