#pragma once
// The list of player profiles, stored as "QZ5.pro" in the data folder (FileManager's packed
// container, version "3.72"). Used slots are always 0 to count - 1.
//
// Body, 88,008 bytes little-endian:
//      0  4  newestHighScoreRow (reads back as -1: every start changes the current profile)
//      4  4  currentProfile
//      8  88,000  ten ProfileData records, slot k at 8 + 8,800 k
//
// Older files are taken over when "QZ5.pro" is missing: "../3.60/" (the same container),
// "../3.55/", "../3.51/", "../3.50/" (container without the length field, old layout), and the
// raw 3.41 file. Old layout, 88,072 bytes: 0 name, 32 version, 48 tag (raw 3.41 only),
// 64 current profile, 68 not taken, 72 the ten records.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ProfileData.h"

class RecordStream;

class ProfileManager {
public:
  static constexpr int PROFILE_COUNT = 10;
  static constexpr int BODY_SIZE = 8 + PROFILE_COUNT * ProfileData::STORED_SIZE;
  static constexpr int OLD_BODY_SIZE = 72 + PROFILE_COUNT * ProfileData::STORED_SIZE;

  ProfileManager();
  ~ProfileManager();
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  // A file that cannot be used is moved aside (FileManager::loadUserPackedFile); the list keeps
  // its state.
  void loadFile();
  // Temporary file, then rename; false (old file kept) when the write failed or when the file
  // could not be read and was left in place.
  bool saveFile();
  void resetProfile(int slot);
  void createProfile(std::string name);
  void deleteProfile(int slot);
  int countProfiles() const;
  void onCurrentProfileChanged();
  void migrateOldFiles();

  ProfileData& current() { return profiles[currentProfile]; }

  // The body image and its reader; reading checks nothing but the size (see sanitize).
  std::vector<uint8_t> toBytes() const;
  bool fromBytes(const uint8_t* bytes, size_t size);
  void serialize(RecordStream& stream);

  int32_t newestHighScoreRow;
  int32_t currentProfile;
  ProfileData profiles[PROFILE_COUNT];
  // The file could neither be read nor moved aside: it is never written over.
  bool bFileLeft = false;

private:
  // Takes the current index and the ten records of an old-layout body.
  void takeOldBody(const std::vector<uint8_t>& body);
  bool migrateOlderContainer(const std::string& version);
  bool migrateRaw341();
  // Values from a file brought into range; one WARNING line when anything changed.
  void sanitize();
  // Reads every saved game the profiles point at, so that one that cannot be read is set aside
  // and reported at start-up (the game itself loads them only to continue).
  void checkSavegames();
};
