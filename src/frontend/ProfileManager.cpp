/*
 * Holds ten player slots in memory and carries them between the packed profile file and the game.
 * Construction gives start values from a zero body, takes over an older file if the current one is
 * missing, reads the current file, and only then brings the values into range. Each reading path
 * ends in ProfileData::serialize through a RecordStream and checks no values, so sanitize has to
 * run before profiles is indexed with currentProfile. An empty name marks a free slot, and the
 * named slots are kept in front. The destructor saves the list.
 */
#include "frontend/ProfileManager.h"

#include <zlib.h>

#include <cstdlib>
#include <utility>
#include <cstring>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MD5Digest.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/RecordStream.h"
#include "net/Packet.h"

namespace {
constexpr char kVersion[] = "3.72";
constexpr size_t OLD_HEADER_SIZE = 64;
// Serves both the container header and the raw 3.41 body; the 16 tag bytes end at 64.
constexpr size_t OLD_TAG_OFFSET = 48;
// An older container holds one zlib stream of 88,072 bytes; anything far larger is refused
// before it is read.
constexpr int32_t MAX_OLD_CONTAINER_SIZE = 1024 * 1024;

FileManager& files() {
  QOV_ASSERT(qov && qov->fileManager);
  return *qov->fileManager;
}

// A missing, empty, oversized or partly read file gives an empty vector, so callers need only test
// the size.
std::vector<uint8_t> readDiskFile(const std::string& path, int32_t maxSize) {
  DiskFile file(path, DiskFile::MODE_READ);
  if (!file.bOk || file.size <= 0 || file.size > maxSize) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(file.size));
  if (file.read(bytes.data(), file.size) != file.size) return {};
  return bytes;
}

bool tagMatches(uint32_t key, const uint8_t* tag, const uint8_t* data, size_t length) {
  MD5Digest expected, stored;
  expected.compute(key, data, static_cast<int32_t>(length));
  std::memcpy(stored.bytes, tag, sizeof(stored.bytes));
  return expected.equals(stored);
}
}  // namespace

ProfileManager::ProfileManager() {
  std::vector<uint8_t> zeros(BODY_SIZE, 0);
  fromBytes(zeros.data(), zeros.size());
  newestHighScoreRow = -1;
  currentProfile = 0;
  migrateOldFiles();
  // After a migration there is no current file yet, so the migrated values stay in the list.
  loadFile();
  sanitize();
  checkSavegames();
  onCurrentProfileChanged();
}

ProfileManager::~ProfileManager() { saveFile(); }

void ProfileManager::serialize(RecordStream& stream) {
  stream.doInt32(newestHighScoreRow);
  stream.doInt32(currentProfile);
  for (ProfileData& profile : profiles) profile.serialize(stream);
}

std::vector<uint8_t> ProfileManager::toBytes() const { return RecordStream::imageOf(*this, BODY_SIZE); }

bool ProfileManager::fromBytes(const uint8_t* bytes, size_t size) {
  return RecordStream::readImage(*this, bytes, size, BODY_SIZE);
}

void ProfileManager::loadFile() {
  std::vector<uint8_t> body(BODY_SIZE);
  FileManager::UserFileState state = files().loadUserPackedFile(
      body.data(), BODY_SIZE, getAppDataPath(true), ProfileData::getProfileFileName(), kVersion);
  if (state == FileManager::USER_FILE_LOADED) fromBytes(body.data(), body.size());
  bFileLeft = state == FileManager::USER_FILE_LEFT;
}

bool ProfileManager::saveFile() {
  if (bFileLeft) return false;
  std::vector<uint8_t> body = toBytes();
  return files().savePackedFile(body.data(), BODY_SIZE, getAppDataPath(true),
                                ProfileData::getProfileFileName(), kVersion);
}

void ProfileManager::checkSavegames() {
  for (ProfileData& profile : profiles) {
    if (profile.name[0] == 0) continue;
    for (int kind : {ProfileData::SAVEGAME_WAVE, ProfileData::SAVEGAME_PLANET})
      delete profile.loadSavegamePacket(kind);
  }
}

void ProfileManager::resetProfile(int slot) {
  QOV_ASSERT(slot >= 0 && slot < PROFILE_COUNT);
  profiles[slot] = ProfileData();
}

// Takes the first free slot and clears it before the name is set; with all ten taken, nothing
// happens.
void ProfileManager::createProfile(std::string name) {
  for (int slot = 0; slot < PROFILE_COUNT; slot++) {
    if (profiles[slot].name[0] != 0) continue;
    resetProfile(slot);
    profiles[slot].setName(name);
    currentProfile = slot;
    onCurrentProfileChanged();
    return;
  }
}

// Later slots shift down one place to close the gap. Deleting slot 1 while slot 3 is current makes
// slot 2 current; deleting one above the current slot leaves the index alone.
void ProfileManager::deleteProfile(int slot) {
  if (slot < 0 || slot >= PROFILE_COUNT) return;
  for (int k = slot; k < PROFILE_COUNT - 1; k++) profiles[k] = profiles[k + 1];
  resetProfile(PROFILE_COUNT - 1);
  if (slot < currentProfile) {
    currentProfile--;  // the same player stays current
  } else if (slot == currentProfile) {
    // The next profile has slid into this index; if the deleted one was the last named, the slot
    // is now empty and slot 0 takes over.
    if (profiles[currentProfile].name[0] == 0) currentProfile = 0;
    onCurrentProfileChanged();
  }
}

int ProfileManager::countProfiles() const {
  int count = 0;
  for (const ProfileData& profile : profiles) count += profile.name[0] != 0;
  return count;
}

void ProfileManager::onCurrentProfileChanged() {
  qovLog("ProfileManager::onCurrentProfileChanged", "Changing profile to '%s'...",
         current().getName().c_str());
  newestHighScoreRow = -1;
}

// Tries the newest version first and stops at the first file accepted; one that fails its checks
// gives the next older version its turn. Nothing is written here, so the result reaches the disk
// with the next saveFile.
void ProfileManager::migrateOldFiles() {
  std::string folder = getAppDataPath(true);
  if (files().diskFileExists(ProfileData::getProfileFilePath())) return;

  std::vector<uint8_t> body(BODY_SIZE);
  std::string name = ProfileData::getProfileFileName();
  if (files().diskFileExists(folder + "../3.60/" + name) &&
      files().loadPackedFile(body.data(), BODY_SIZE, folder + "../3.60/", name, "3.60")) {
    fromBytes(body.data(), body.size());
    newestHighScoreRow = -1;
    return;
  }
  for (const char* version : {"3.55", "3.51", "3.50"})
    if (migrateOlderContainer(version)) return;
  migrateRaw341();
}

// The list stays untouched until the tag, the unpacking and the unpacked size have all passed.
bool ProfileManager::migrateOlderContainer(const std::string& version) {
  std::string name = ProfileData::getProfileFileName();
  std::string path = getAppDataPath(true) + "../" + version + "/" + name;
  if (!files().diskFileExists(path)) return false;
  std::vector<uint8_t> file = readDiskFile(path, MAX_OLD_CONTAINER_SIZE);
  // Also keeps the subtraction for streamLength from wrapping, including when the read gave an
  // empty vector.
  if (file.size() <= OLD_HEADER_SIZE) return false;

  const uint8_t* stream = file.data() + OLD_HEADER_SIZE;
  size_t streamLength = file.size() - OLD_HEADER_SIZE;
  // The key is hashed from file name plus version, so the tag is tied to the version folder being
  // tried.
  if (!tagMatches(hashString((name + version).c_str()), file.data() + OLD_TAG_OFFSET, stream,
                  streamLength))
    return false;
  std::vector<uint8_t> body(OLD_BODY_SIZE);
  // Goes in as the buffer's capacity and comes back as the length produced; a stream that unpacks
  // to less returns Z_OK and is caught by the size test.
  uLongf unpacked = OLD_BODY_SIZE;
  if (uncompress(body.data(), &unpacked, stream, streamLength) != Z_OK ||
      unpacked != OLD_BODY_SIZE)
    return false;
  takeOldBody(body);
  return true;
}

bool ProfileManager::migrateRaw341() {
  const char* override = std::getenv("U3_APP_DATA_PATH");
  std::string path = override ? std::string(override) + "/" + ProfileData::getProfileFileName()
                              : "./" + ProfileData::getProfileFileName();
  if (!files().diskFileExists(path)) return false;
  // Only a file of exactly the old size is read.
  std::vector<uint8_t> body = readDiskFile(path, OLD_BODY_SIZE);
  if (body.size() != OLD_BODY_SIZE) return false;

  uint8_t stored[16];
  std::memcpy(stored, body.data() + OLD_TAG_OFFSET, sizeof(stored));
  // The digest covers the whole body with the tag's own bytes as zeros, so the tag is copied out
  // before this.
  std::memset(body.data() + OLD_TAG_OFFSET, 0, sizeof(stored));
  if (!tagMatches(MD5_RECORD_SALT, stored, body.data(), body.size())) return false;
  // The lengths 4 and 5 include the closing zero, so a longer string such as "3.411" does not
  // match.
  if (std::memcmp(body.data(), "QZ5", 4) != 0 || std::memcmp(body.data() + 32, "3.41", 5) != 0)
    return false;
  takeOldBody(body);
  return true;
}

// Skips 64 bytes, reads the index, skips 4 more and so reaches the records at 72. Both callers
// have already checked the body's size.
void ProfileManager::takeOldBody(const std::vector<uint8_t>& body) {
  RecordStream stream(body.data(), body.size());
  stream.doZeros(64);
  stream.doInt32(currentProfile);
  stream.doZeros(4);
  for (ProfileData& profile : profiles) profile.serialize(stream);
}

void ProfileManager::sanitize() {
  bool changed = false;
  for (ProfileData& profile : profiles) changed |= profile.sanitize();
  // The screens list slots 0 to count - 1: named profiles move to the front in their order,
  // and the current index follows its profile.
  int used = 0;
  for (int k = 0; k < PROFILE_COUNT; k++) {
    if (profiles[k].name[0] == 0) continue;
    // Slots from used to k - 1 are empty here, so the swap keeps the named ones in order. With
    // names in slots 0 and 2 and current 2, k = 2 swaps with used = 1 and current becomes 1.
    if (k != used) {
      std::swap(profiles[used], profiles[k]);
      if (currentProfile == k)
        currentProfile = used;
      else if (currentProfile == used)
        currentProfile = k;
      changed = true;
    }
    used++;
  }
  if (currentProfile < 0 || currentProfile >= PROFILE_COUNT) {
    currentProfile = 0;
    changed = true;
  } else if (currentProfile != 0 && profiles[currentProfile].name[0] == 0) {
    // Index 0 may stay on an empty slot, since an empty list has no named one to offer.
    currentProfile = 0;
    changed = true;
  }
  if (changed)
    qovLog("ProfileManager::sanitize", "WARNING: the profile list held values out of range; corrected.");
}
