/*
 * Checks the list of ten profiles and its file: loading, saving, repair of bad values, setting
 * aside of damaged files, and takeover from older versions. A ProfileManager loads in its
 * constructor and saves in its destructor, so the inner scopes and helper functions decide when
 * the file is written; moving a declaration out of its block changes what the next list reads.
 * Helpers build current and older layouts by hand, so that the loader is tested against bytes its
 * own saving code did not arrange. Tests that loop over cases remove or replace the file first,
 * because each list leaves one behind.
 */
#include "frontend/ProfileManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "frontend/RecordStream.h"
#include "support/RecordFiles.h"
#include "support/UserFiles.h"

namespace {
// An old-layout body (88,072 bytes) with named profiles and a current index.
std::vector<uint8_t> oldBody(const std::vector<std::string>& names, int32_t current,
                             const char* version = "3.41") {
  // The layout is a 64-byte header, the current index, four zero bytes and ten records of 8,800
  // bytes: 64 + 4 + 4 + 88,000 = 88,072.
  std::vector<uint8_t> body(ProfileManager::OLD_BODY_SIZE, 0);
  RecordStream stream(body.data(), body.size(), true);
  stream.doZeros(64);
  stream.doInt32(current);
  stream.doZeros(4);
  for (int k = 0; k < ProfileManager::PROFILE_COUNT; k++) {
    ProfileData profile;
    // Slots without a given name must count as free, and a slot is free when its name is empty, so
    // the name is wiped whatever the constructor put there.
    std::memset(profile.name, 0, sizeof(profile.name));
    if (k < int(names.size())) profile.setName(names[k]);
    profile.id = 1000 + k;
    profile.serialize(stream);
  }
  // Has to follow the serializing, which writes zeros over the first 64 bytes. The four bytes are
  // the three letters and their terminator; the version text goes to 32, and 48 to 63 stay zero
  // for the tag.
  std::memcpy(body.data(), "QZ5", 4);
  std::memcpy(body.data() + 32, version, std::strlen(version) + 1);
  return body;
}

// The container of versions 3.50 to 3.55: header, keyed tag, zlib stream without a length.
std::vector<uint8_t> olderContainer(const std::vector<uint8_t>& body, const std::string& version) {
  // compressBound() gives the worst case; compress() then overwrites size with the real length,
  // and the file is cut to it. The stream starts right after the 64-byte header.
  uLongf size = compressBound(body.size());
  std::vector<uint8_t> file(64 + size, 0);
  compress(file.data() + 64, &size, body.data(), body.size());
  file.resize(64 + size);
  MD5Digest tag;
  // The key is a hash of the file name followed by the version, so a container only verifies as
  // the version it was made for. The tag covers just the compressed bytes, not the header.
  tag.compute(hashString(("QZ5.pro" + version).c_str()), file.data() + 64, int32_t(size));
  std::memcpy(file.data() + 48, tag.bytes, 16);
  return file;
}

// The raw 3.41 file: the old body signed with the record salt over itself with a zero tag.
std::vector<uint8_t> raw341(std::vector<uint8_t> body) {
  MD5Digest tag;
  // The digest is taken while bytes 48 to 63 are still zero and only then stored there. A reader
  // has to zero them again before comparing.
  tag.compute(MD5_RECORD_SALT, body.data(), int32_t(body.size()));
  std::memcpy(body.data() + 48, tag.bytes, 16);
  return body;
}

// A current-layout body (88,008 bytes) built without a list object.
std::vector<uint8_t> currentBody(const std::vector<std::string>& names, int32_t current) {
  // Two 32-bit values and ten records of 8,800 bytes make 88,008. There is no header here, as
  // savePackedFile() adds one.
  std::vector<uint8_t> body(ProfileManager::BODY_SIZE, 0);
  RecordStream stream(body.data(), body.size(), true);
  // Any row but -1 serves: the migration test expects the loader to drop it.
  int32_t newest = 7;
  stream.doInt32(newest);
  stream.doInt32(current);
  for (int k = 0; k < ProfileManager::PROFILE_COUNT; k++) {
    ProfileData profile;
    std::memset(profile.name, 0, sizeof(profile.name));
    if (k < int(names.size())) profile.setName(names[k]);
    profile.serialize(stream);
  }
  return body;
}

// Only free slots at the end are dropped. A gap between two names stays in the result as an empty
// string, so a list that was not closed up fails the comparison.
std::vector<std::string> namesOf(ProfileManager& list) {
  std::vector<std::string> names;
  for (ProfileData& profile : list.profiles) names.push_back(profile.getName());
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

class ProfileManagerTest : public ::testing::Test {
protected:
  std::string proPath() const { return engine.dataFolder() + "QZ5.pro"; }
  // A list of the given profiles saved as QZ5.pro.
  void saveList(const std::vector<std::string>& names, int current) {
    // There is no call to save; the destructor writes the file on return.
    ProfileManager list;
    for (const std::string& name : names) list.createProfile(name);
    // Both values are set after the loop because createProfile() makes the new profile current and
    // resets the row to -1.
    list.currentProfile = current;
    list.newestHighScoreRow = 4;
  }
  void writeContainer(const std::string& folder, const std::string& version,
                      const std::vector<std::string>& names, int current) {
    std::vector<uint8_t> body = currentBody(names, current);
    std::filesystem::create_directories(folder);
    // The version becomes part of the key, so it has to match the folder the loader will look in.
    ASSERT_TRUE(qov->fileManager->savePackedFile(body.data(), uint32_t(body.size()), folder,
                                                 "QZ5.pro", version));
  }
  void write360(const std::vector<std::string>& names, int current) {
    writeContainer(engine.versionFolder("3.60"), "3.60", names, current);
  }
  RecordEngine engine;
};
}  // namespace

TEST_F(ProfileManagerTest, NewListIsEmptyAndZeroed) {
  ProfileManager list;
  EXPECT_EQ(list.countProfiles(), 0);
  EXPECT_EQ(list.currentProfile, 0);
  EXPECT_EQ(list.newestHighScoreRow, -1);
  std::vector<uint8_t> body = list.toBytes();
  ASSERT_EQ(body.size(), 88008u);
  // The first four bytes hold -1 as the row. All that follows is zero, so a free slot is stored
  // without a random id.
  EXPECT_EQ(le32At(body, 0), -1);
  for (size_t i = 4; i < body.size(); i++) ASSERT_EQ(body[i], 0) << i;
  EXPECT_NE(engine.logText().find("ProfileManager::onCurrentProfileChanged(): Changing profile to ''..."),
            std::string::npos);
}

TEST_F(ProfileManagerTest, FileRoundTripsTheListAndSignsTheContainer) {
  saveList({"Ann", "Bob", "Cy"}, 1);
  std::vector<uint8_t> file = fileBytes(proPath());
  ASSERT_GT(file.size(), 68u);
  EXPECT_EQ(hashString("QZ5.pro3.72"), 0xEF001329u);
  // The tag at 48 covers everything from 64 on. Unlike the older containers, this one has the
  // unpacked length at 64 and the stream from 68, so the length is signed too.
  EXPECT_EQ(hexOf(file.data() + 48, 16), keyedDigestHex(0xEF001329u, file.data() + 64, file.size() - 64));
  EXPECT_EQ(le32At(file, 64), 88008);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data())), "QZ5");
  EXPECT_FALSE(std::filesystem::exists(proPath() + ".tmp"));

  ProfileManager list;
  EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(list.currentProfile, 1);
  // saveList() stored 4, yet a loaded list starts with no row marked as newest.
  EXPECT_EQ(list.newestHighScoreRow, -1);
  EXPECT_NE(engine.logText().find("Changing profile to 'Bob'..."), std::string::npos);
}

TEST_F(ProfileManagerTest, DamagedFileIsKeptAsideAndTheListStartsEmpty) {
  saveList({"Ann"}, 0);
  std::vector<uint8_t> file = fileBytes(proPath());
  std::vector<uint8_t> damaged = file;
  // Byte 70 lies in the compressed stream, which starts at 68, so the tag no longer fits. The
  // truncated case below ends at 60, inside the tag itself.
  damaged[70] ^= 0x10;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"flipped byte", damaged},
      {"truncated", std::vector<uint8_t>(file.begin(), file.begin() + 60)},
      {"foreign", std::vector<uint8_t>(200, 0x5A)},
  };
  // Each damaged file gets a copy of its own; an earlier one is never replaced.
  const char* keptAs[] = {".bad", ".2.bad", ".3.bad"};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    writeBytes(proPath(), c.bytes);
    size_t logBefore = engine.logText().size();
    {
      ProfileManager list;
      EXPECT_EQ(list.countProfiles(), 0);
      // Checked while the list is alive, since its destructor writes a new, empty list to this
      // path.
      EXPECT_FALSE(std::filesystem::exists(proPath()));
    }
    // Looks at the copies of all earlier rounds as well, so replacing or losing one of them is
    // noticed.
    for (size_t earlier = 0; earlier <= k; ++earlier)
      EXPECT_EQ(fileBytes(proPath() + keptAs[earlier]), cases[earlier].bytes) << earlier;
    std::string logged = engine.logText().substr(logBefore);
    EXPECT_EQ(countOf(logged, "WARNING"), 1u) << logged;
    EXPECT_EQ(countOf(logged, "WARNING: '" + proPath() + "' could not be used (damaged); moved it aside as '" +
                                  proPath() + keptAs[k] + "'"),
              1u)
        << logged;
  }
}

// Folders, pipes, unreadable and oversized files in place of the list: set aside unread, the
// list starts empty and the next save writes a good file.
TEST_F(ProfileManagerTest, FilesThatCannotBeReadAreSetAsideUnread) {
  saveList({"Ann"}, 0);
  const std::string good = readWholeFile(proPath());
  // The largest file a good list can produce: header, length field and the worst case of the
  // compressed body. Anything bigger need not be read.
  const size_t limit = 64 + 4 + compressBound(ProfileManager::BODY_SIZE);
  for (const DamageCase& c : kDamageCases) {
    if (c.damage == Damage::UNREADABLE && geteuid() == 0) continue;  // root reads it; see the e2e test
    SCOPED_TRACE(c.what);
    const std::string bytes = makeDamaged(proPath(), c.damage, good, limit);
    {
      ProfileManager list;
      EXPECT_EQ(list.countProfiles(), 0);
      // The file was moved out of the way, so the path is free and saving stays allowed; the
      // profile created next must therefore reach the disk.
      EXPECT_FALSE(list.bFileLeft);
      EXPECT_TRUE(originalKept(proPath(), c.damage, bytes));
      list.createProfile("New");
    }
    ProfileManager reloaded;
    EXPECT_EQ(namesOf(reloaded), (std::vector<std::string>{"New"}));
  }
}

// A file that can neither be read nor moved is never written over, not even at exit.
TEST_F(ProfileManagerTest, AFileLeftInPlaceIsNeverWrittenOver) {
  const std::vector<uint8_t> foreign(500, 0x5A);
  std::filesystem::create_directories(engine.dataFolder());
  writeBytes(proPath(), foreign);
  // Takes up every name the loader tries for a copy, from .bad over .2.bad to .1000.bad, so the
  // foreign file cannot be moved.
  for (int n = 1; n <= 1000; ++n) writeBytes(n == 1 ? proPath() + ".bad" : proPath() + "." + std::to_string(n) + ".bad", {});
  {
    ProfileManager list;
    EXPECT_TRUE(list.bFileLeft);
    list.createProfile("Ann");
    // The refusal holds for a direct save, and the comparison after the block shows that it holds
    // for the destructor as well.
    EXPECT_FALSE(list.saveFile());
  }
  EXPECT_EQ(fileBytes(proPath()), foreign);
}

TEST_F(ProfileManagerTest, OutOfRangeCurrentProfileFromAFileFallsBackToSlotZero) {
  for (int32_t current : {12, -3, 5}) {
    // Without this the next list would load the two profiles of the round before and add two more.
    std::filesystem::remove(proPath());
    {
      ProfileManager list;
      list.createProfile("Ann");
      list.createProfile("Bob");
      // Set directly and saved unchecked at the end of the block; the repair happens on loading.
      // 12 and -3 are outside the ten slots, while 5 is inside but has no player.
      list.currentProfile = current;  // slot 5 is free
    }
    ProfileManager list;
    EXPECT_EQ(list.currentProfile, 0) << current;
  }
  EXPECT_NE(engine.logText().find("WARNING"), std::string::npos);
}

// A file whose named profiles are not all at the front would hide some of them from the
// players screen (it lists slots 0 to count - 1): they are moved up, the current one followed.
TEST_F(ProfileManagerTest, ProfilesWithGapsFromAFileMoveToTheFrontKeepingTheCurrentPlayer) {
  const struct {
    std::vector<std::string> names;
    int32_t current;
    std::vector<std::string> wantNames;
    int32_t wantCurrent;
  } cases[] = {
      {{"", "Ann", "", "Bob"}, 3, {"Ann", "Bob"}, 1},
      {{"", "Ann", "", "Bob"}, 1, {"Ann", "Bob"}, 0},
      {{"Cy", "", "", "", "", "", "", "", "", "Dee"}, 9, {"Cy", "Dee"}, 1},
      {{"", "Ann"}, 0, {"Ann"}, 0},  // the current slot was empty: the first player
  };
  for (const auto& c : cases) {
    writeContainer(engine.dataFolder(), "3.72", c.names, c.current);
    ProfileManager list;
    // In the first case Ann moves from slot 1 to 0 and Bob from 3 to 1; Bob was current, so the
    // index goes from 3 to 1 with him.
    EXPECT_EQ(namesOf(list), c.wantNames) << c.current;
    EXPECT_EQ(list.countProfiles(), int(c.wantNames.size()));
    EXPECT_EQ(list.currentProfile, c.wantCurrent) << c.current;
  }
  EXPECT_NE(engine.logText().find("WARNING: the profile list held values out of range"), std::string::npos);
}

TEST_F(ProfileManagerTest, CreateTakesTheFirstFreeSlotUpToTen) {
  ProfileManager list;
  for (const char* name : {"A", "B", "C"}) list.createProfile(name);
  EXPECT_EQ(list.currentProfile, 2);
  list.newestHighScoreRow = 3;
  // The free slot already has an id. Taking the slot must give it a new one, because save-game
  // files are named after the id and a reused one could pick up another player's files.
  uint32_t oldId = list.profiles[3].id;
  list.createProfile("A name longer than fifteen");
  EXPECT_EQ(list.currentProfile, 3);
  // The first 15 characters are kept, spaces included.
  EXPECT_EQ(list.profiles[3].getName(), "A name longer t");
  EXPECT_NE(list.profiles[3].id, oldId);
  EXPECT_EQ(list.newestHighScoreRow, -1);

  for (int k = 4; k < 10; k++) list.createProfile(std::to_string(k));
  EXPECT_EQ(list.countProfiles(), 10);
  std::vector<std::string> before = namesOf(list);
  // All ten slots are taken, so the call changes neither the names nor the current player.
  list.createProfile("Eleventh");
  EXPECT_EQ(namesOf(list), before);
  EXPECT_EQ(list.currentProfile, 9);
}

TEST_F(ProfileManagerTest, DeleteClosesTheGapAndKeepsTheCurrentPlayer) {
  struct Case {
    int current, slot;
    std::vector<std::string> names;
    int wantCurrent;
  } cases[] = {
      {2, 2, {"A", "B", "D"}, 2},  // the former slot 3 is current now
      {3, 3, {"A", "B", "C"}, 0},  // last used slot: back to slot 0
      {3, 1, {"A", "C", "D"}, 2},  // the same player stays current
      {1, 3, {"A", "B", "C"}, 1},
      {1, 10, {"A", "B", "C", "D"}, 1},  // no such slot
      {1, -1, {"A", "B", "C", "D"}, 1},
  };
  for (const Case& c : cases) {
    // Every list in this loop saves itself when the round ends, and the next would start with its
    // names.
    std::filesystem::remove(proPath());
    ProfileManager list;
    for (const char* name : {"A", "B", "C", "D"}) list.createProfile(name);
    // Remembered by name, because the index may change although the player does not: deleting slot
    // 1 moves D from slot 3 to 2, and the current index follows.
    std::string currentName = list.profiles[c.current].getName();
    list.currentProfile = c.current;
    list.deleteProfile(c.slot);
    EXPECT_EQ(namesOf(list), c.names) << "delete " << c.slot << " with current " << c.current;
    EXPECT_EQ(list.currentProfile, c.wantCurrent) << "delete " << c.slot;
    EXPECT_EQ(list.countProfiles(), int(c.names.size()));
    // Closing the gap shifts the later profiles down, so the last slot has to end up free.
    EXPECT_EQ(list.profiles[9].name[0], 0);
    // When the current profile itself is deleted, there is no player left to follow and only the
    // index is compared.
    if (c.slot != c.current) {
      EXPECT_EQ(list.current().getName(), currentName);
    }
  }
}

TEST_F(ProfileManagerTest, MigrationTakesTheNewestValidOlderFile) {
  std::vector<uint8_t> valid355 = olderContainer(oldBody({"Old55", "Two"}, 1), "3.55");
  std::vector<uint8_t> damaged = valid355;
  // Byte 100 is in the signed stream behind the header, so the tag check fails and the next older
  // version gets its turn.
  damaged[100] ^= 1;
  std::vector<uint8_t> shortRaw = raw341(oldBody({"Raw"}, 0));
  // Cuts the 88,072-byte raw file to 88,000, which must be refused before the whole body is taken
  // as present.
  shortRaw.resize(88000);
  struct Case {
    const char* what;
    bool with360;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // version folder, bytes
    std::vector<std::string> wantNames;
    int wantCurrent;
  } cases[] = {
      {"3.60 alone", true, {}, {"New60", "Cur"}, 1},
      {"3.60 before 3.55", true, {{"3.55", valid355}}, {"New60", "Cur"}, 1},
      {"3.55", false, {{"3.55", valid355}}, {"Old55", "Two"}, 1},
      {"damaged 3.60, 3.55", false, {{"3.60", damaged}, {"3.55", valid355}}, {"Old55", "Two"}, 1},
      {"3.51", false, {{"3.51", olderContainer(oldBody({"Old51"}, 0), "3.51")}}, {"Old51"}, 0},
      {"3.50", false, {{"3.50", olderContainer(oldBody({"Old50"}, 0), "3.50")}}, {"Old50"}, 0},
      {"3.51 keyed as 3.50", false, {{"3.51", olderContainer(oldBody({"X"}, 0), "3.50")}}, {}, 0},
      {"raw 3.41", false, {{"", raw341(oldBody({"Raw", "B", "C"}, 2))}}, {"Raw", "B", "C"}, 2},
      {"raw 3.40", false, {{"", raw341(oldBody({"Raw"}, 0, "3.40"))}}, {}, 0},
      {"raw 3.41 short", false, {{"", shortRaw}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every possible source is cleared, or a leftover newer file would win over the one this case
    // is about.
    for (const char* version : {"3.60", "3.55", "3.51", "3.50"})
      std::filesystem::remove_all(engine.folder() + "/" + version);
    std::filesystem::remove(engine.folder() + "/QZ5.pro");
    if (c.with360) write360({"New60", "Cur"}, 1);
    for (const auto& [version, bytes] : c.files) {
      // Files listed without a version go directly into the game folder, where the raw 3.41 file
      // is looked for.
      std::string folder = version.empty() ? engine.folder() + "/" : engine.versionFolder(version);
      writeBytes(folder + "QZ5.pro", bytes);
    }
    // The list saved by the round before would stop the migration, as an existing profile file
    // comes first.
    std::filesystem::remove(proPath());
    {
      ProfileManager list;
      EXPECT_EQ(namesOf(list), c.wantNames);
      EXPECT_EQ(list.currentProfile, c.wantCurrent);
      EXPECT_EQ(list.newestHighScoreRow, -1);
    }
    // Nothing is deleted; the list is written as QZ5.pro at exit.
    for (const auto& [version, bytes] : c.files) {
      std::string folder = version.empty() ? engine.folder() + "/" : engine.folder() + "/" + version + "/";
      EXPECT_EQ(fileBytes(folder + "QZ5.pro"), bytes);
    }
    // This list reads what the first one saved on leaving its block, so the names have really been
    // carried over to the current file.
    ProfileManager again;
    EXPECT_EQ(namesOf(again), c.wantNames);
  }
}

TEST_F(ProfileManagerTest, ExistingProfileFileStopsTheMigration) {
  // Both files are valid and differ only in their names, so the result shows which one was taken.
  write360({"Older"}, 0);
  writeContainer(engine.dataFolder(), "3.72", {"Current"}, 0);
  ProfileManager list;
  EXPECT_EQ(namesOf(list), std::vector<std::string>{"Current"});
}
