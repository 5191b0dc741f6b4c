#pragma once
// One player's profile: name, random id, career statistics, medals, unlockables, difficulty and
// what the solo game left for a later continuation.
//
// Stored form, 8,800 bytes little-endian (unused and padding bytes zero):
//      0  16  name (NUL-terminated, at most 15 characters; empty = free slot)
//     16   4  id             20   4  unused
//     24 5288 careerStats (CareerStats)
//   5312 3432 medalCount: 13 counter slots of 264 bytes, medal k at 5312 + 264 k
//   8744   7  unlocked       8751  1  padding
//   8752  28  unlockableEnabled (7 x int32)
//   8780   4  difficulty     8784  2  savegameExists [wave, planet]   8786  2  padding
//   8788   4  savedLives     8792  4  savedFirepower                  8796  4  unused
//
// Save-game file "<profile file path>.W%08x" (wave) or ".P%08x" (planet), named by the id:
//      0  16  MD5Digest keyed with MD5_RECORD_SALT over the bytes after it
//     16   n  the packet's bytes
#include <cstdint>
#include <string>

#include "frontend/CareerStats.h"

class Packet;
class RecordStream;

// Four draws of the engine's 15-bit generator, the low byte of each shifted in, the first draw
// the most significant byte.
uint32_t makeRandomId();

class ProfileData {
public:
  static constexpr int STORED_SIZE = 8800;
  static constexpr int NAME_SIZE = 16;
  static constexpr int MEDAL_COUNT = 13;
  static constexpr int UNLOCKABLE_COUNT = 7;
  enum { SAVEGAME_WAVE = 0, SAVEGAME_PLANET = 1 };

  ProfileData();
  void reset();
  void serialize(RecordStream& stream);
  // Brings values read from a file into their ranges (name terminated, difficulty 0 to 2,
  // switches and flags 0 or 1, saved lives and firepower not below 0); true when something had
  // to change.
  bool sanitize();

  static std::string getProfileFileName();
  static std::string getProfileFilePath();
  std::string getSavegameFile(int kind);
  // Writes the signed save game (temporary file, then rename) and sets its flag; false, with
  // the flag unchanged, when the file could not be written.
  bool saveSavegamePacket(int kind, Packet* packet);
  // The saved packet in reading mode (owned by the caller), or null when there is none or it is
  // damaged; a damaged file is set aside (setAsideSavegame).
  Packet* loadSavegamePacket(int kind);
  // Renames a save game that cannot be played aside (DiskFile::setAside), so that nothing of it
  // is lost when the next checkpoint is written.
  void setAsideSavegame(int kind);
  // Removes a save game that no longer applies (its flag is cleared by the caller first).
  void deleteSavegame(int kind);
  bool hasSavegame() const;
  void clearSavegameFlags();
  bool isUnlockableActive(int index) const;

  void setName(const std::string& text);  // at most 15 characters are kept
  std::string getName() const;

  char name[NAME_SIZE];
  uint32_t id;
  CareerStats careerStats;
  int32_t medalCount[MEDAL_COUNT];
  uint8_t unlocked[UNLOCKABLE_COUNT];
  int32_t unlockableEnabled[UNLOCKABLE_COUNT];
  int32_t difficulty;
  uint8_t savegameExists[2];
  int32_t savedLives;
  int32_t savedFirepower;
};
