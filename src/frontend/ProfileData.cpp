/*
 * Holds a player's profile and manages the save-game files that belong to it. serialize passes the
 * fields to a record stream in stored order, and sanitize brings values that were read into range.
 * A save game is written with a keyed digest in front and is accepted on loading only if the
 * digest matches. savegameExists decides whether a load looks at the disk at all. The file names
 * contain the id, so reset, which draws a new one, also detaches the profile from its earlier save
 * games.
 */
#include "frontend/ProfileData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MD5Digest.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/RecordStream.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"

namespace {
constexpr int TAG_SIZE = 16;
// A wave save holds two career statistics records and a few dozen counters; a file over this
// is not one of ours and is refused before anything is read.
constexpr int32_t MAX_SAVEGAME_SIZE = TAG_SIZE + 4 * CareerStats::STORED_SIZE + 4096;

// Keeps the first 15 characters and terminates them.
void copyName(char (&target)[ProfileData::NAME_SIZE], const std::string& text) {
  // One byte is held back for the terminator: a text of 20 characters gives n = 15, and the zero
  // goes into the last element.
  size_t n = std::min(text.size(), sizeof(target) - 1);
  std::memcpy(target, text.data(), n);
  target[n] = 0;
}

// A value that is neither 0 nor 1 counts as on. The result tells sanitize whether anything was
// rewritten.
template <typename T>
bool normaliseSwitch(T& value) {
  bool changed = value != 0 && value != 1;
  if (changed) value = 1;
  return changed;
}
}  // namespace

uint32_t makeRandomId() {
  uint32_t id = 0;
  // Low bytes of 12, 34, 56 and 78 in hexadecimal, drawn in that order, give 0x12345678.
  for (int i = 0; i < 4; i++) id = id << 8 | (static_cast<uint32_t>(crtRand()) & 0xFF);
  return id;
}

ProfileData::ProfileData() { reset(); }

void ProfileData::reset() {
  std::memset(name, 0, sizeof(name));
  id = makeRandomId();
  careerStats.reset();
  std::memset(unlocked, 0, sizeof(unlocked));
  for (int32_t& enabled : unlockableEnabled) enabled = 0;
  for (int32_t& count : medalCount) count = 0;
  difficulty = 0;
  savegameExists[0] = savegameExists[1] = 0;
  savedLives = 0;
  savedFirepower = 0;
}

// The order and width of these calls are the stored format: 16 bytes of name, 4 of id and 4 zeros
// put careerStats at offset 24. Adding, removing or resizing a call shifts everything after it,
// and existing profiles would be misread.
void ProfileData::serialize(RecordStream& stream) {
  stream.doBytes(name, sizeof(name));
  stream.doUInt32(id);
  stream.doZeros(4);
  careerStats.serialize(stream);
  for (int32_t& count : medalCount) stream.doCounter(count);
  stream.doBytes(unlocked, sizeof(unlocked));
  // The seven flags end at offset 8751; one byte of padding puts the following integers on a
  // multiple of four.
  stream.doZeros(1);
  for (int32_t& enabled : unlockableEnabled) stream.doInt32(enabled);
  stream.doInt32(difficulty);
  stream.doBytes(savegameExists, sizeof(savegameExists));
  stream.doZeros(2);
  stream.doInt32(savedLives);
  stream.doInt32(savedFirepower);
  stream.doZeros(4);
}

bool ProfileData::sanitize() {
  bool changed = false;
  if (name[NAME_SIZE - 1] != 0) {
    name[NAME_SIZE - 1] = 0;
    changed = true;
  }
  // The checks are joined with |= because a short-circuiting || would skip the remaining repairs
  // after the first change.
  changed |= clampRecordValue(difficulty, 0, 2);
  for (uint8_t& flag : unlocked) changed |= normaliseSwitch(flag);
  for (int32_t& enabled : unlockableEnabled) changed |= normaliseSwitch(enabled);
  for (uint8_t& flag : savegameExists) changed |= normaliseSwitch(flag);
  // A continued game takes the lower of these and its checkpoint's: never below none.
  changed |= clampRecordValue(savedLives, 0, INT32_MAX);
  changed |= clampRecordValue(savedFirepower, 0, INT32_MAX);
  return changed;
}

std::string ProfileData::getProfileFileName() { return std::string(kGameShortNameText) + ".pro"; }

std::string ProfileData::getProfileFilePath() { return getAppDataPath(true) + getProfileFileName(); }

std::string ProfileData::getSavegameFile(int kind) {
  // The id is padded to eight hexadecimal digits, so 0x1A2B ends the name in ".W00001a2b".
  if (kind == SAVEGAME_WAVE) return stringFormat("%s.W%08x", getProfileFilePath().c_str(), id);
  if (kind == SAVEGAME_PLANET) return stringFormat("%s.P%08x", getProfileFilePath().c_str(), id);
  QOV_ERROR("Should not be here.");
}

bool ProfileData::saveSavegamePacket(int kind, Packet* packet) {
  std::string fileName = getSavegameFile(kind);
  // A packet still being written is measured by its cursor, a received one by its length field.
  int n = packet->bWriting ? static_cast<int>(packet->cursor - packet->buffer) : packet->length;
  std::vector<uint8_t> file(TAG_SIZE + static_cast<size_t>(n));
  MD5Digest tag;
  tag.compute(MD5_RECORD_SALT, packet->buffer, n);
  std::memcpy(file.data(), tag.bytes, TAG_SIZE);
  if (n > 0) std::memcpy(file.data() + TAG_SIZE, packet->buffer, static_cast<size_t>(n));
  if (!DiskFile::replaceFile(fileName, file.data(), file.size())) return false;
  // The flag is set only after the file has been replaced, so a failed write does not announce a
  // save game that was never stored.
  savegameExists[kind] = 1;
  return true;
}

Packet* ProfileData::loadSavegamePacket(int kind) {
  static const char* const method = "ProfileData::loadSavegamePacket";
  std::string fileName = getSavegameFile(kind);  // fatal for an unknown kind
  // A file whose flag is clear is ignored even if it is still on disk.
  if (!savegameExists[kind]) return nullptr;
  // A missing file returns before the failure path below, since there is nothing to set aside.
  if (DiskFile::kindOf(fileName) == DiskFile::MISSING) return nullptr;
  qovLog(method, "Found saved game. Loading...");

  std::unique_ptr<Packet> packet;
  uint8_t stored[TAG_SIZE];
  int n = 0;
  // The size limit is checked before the packet is allocated, so an oversized file cannot cause an
  // equally large allocation.
  if (FileManager::userFileProblem(fileName, MAX_SAVEGAME_SIZE).empty()) {
    DiskFile file(fileName, DiskFile::MODE_READ);
    // A 10-byte file gives n = -6 and is rejected below; one of exactly 16 bytes gives an empty
    // packet that still has to match its digest.
    n = file.size - TAG_SIZE;
    if (file.bOk && n >= 0) {
      packet = std::make_unique<Packet>(Packet::MODE_SKIP1, n);
      // A short read drops the packet, which leads to the same set-aside path as a file that could
      // not be opened.
      if (file.read(stored, TAG_SIZE) != TAG_SIZE || (n > 0 && file.read(packet->buffer, n) != n)) packet.reset();
    }
  }
  if (!packet) {
    qovLog(method, "WARNING: Invalid saved game. Discarding.");
    setAsideSavegame(kind);
    return nullptr;
  }
  packet->setReceived(n);

  MD5Digest expected, tag;
  expected.compute(MD5_RECORD_SALT, packet->buffer, n);
  std::memcpy(tag.bytes, stored, TAG_SIZE);
  // The digest is computed again over the loaded bytes with the same salt as when saving, so a
  // changed byte in either the tag or the data leads to rejection.
  if (!expected.equals(tag)) {
    qovLog(method, "WARNING: Corrupted saved game. Discarding.");
    setAsideSavegame(kind);
    return nullptr;
  }
  qovLog(method, "Done.");
  // Ownership passes to the caller here; on the rejecting returns above, the unique_ptr frees the
  // packet.
  return packet.release();
}

void ProfileData::setAsideSavegame(int kind) {
  const std::string fileName = getSavegameFile(kind);
  std::string keptAs;
  if (DiskFile::setAside(fileName, keptAs))
    qovLog("ProfileData::setAsideSavegame", "Kept '%s' as '%s'.", fileName.c_str(), keptAs.c_str());
  else
    qovLog("ProfileData::setAsideSavegame", "'%s' could not be moved aside; it stays as it is.", fileName.c_str());
}

void ProfileData::deleteSavegame(int kind) {
  std::string fileName = getSavegameFile(kind);
  // A file that is already gone is not an error and logs nothing. The flag is left alone, which is
  // why the caller has to clear it.
  if (DiskFile::kindOf(fileName) == DiskFile::REGULAR && std::remove(fileName.c_str()) != 0)
    qovLog("ProfileData::deleteSavegame", "WARNING: Could not delete '%s'.", fileName.c_str());
}

bool ProfileData::hasSavegame() const { return savegameExists[0] || savegameExists[1]; }

// The planet flag keeps its value, so hasSavegame can still be true afterwards.
void ProfileData::clearSavegameFlags() { savegameExists[SAVEGAME_WAVE] = 0; }

bool ProfileData::isUnlockableActive(int index) const {
  // Unlockables take effect only in a local game: with no active role or another game type the
  // answer is false whatever is enabled. The index is checked before it is used on the array.
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->gameType == NetRole::GAME_LOCAL && index >= 0 && index < UNLOCKABLE_COUNT &&
         unlockableEnabled[index] != 0;
}

void ProfileData::setName(const std::string& text) { copyName(name, text); }

// The length is bounded by the array, so a name without a terminator, as one may be before
// sanitize, gives 16 characters instead of reading into the id.
std::string ProfileData::getName() const { return std::string(name, strnlen(name, NAME_SIZE)); }
