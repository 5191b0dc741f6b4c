/*
 * Exercises one player profile: how its id is drawn, how its record is laid out byte by byte, and
 * how its two save-game files are written, loaded, set aside when damaged and deleted. The tests
 * push a record or packet through the profile and then look at raw bytes, files on disk, the
 * existence flags and the text added to the engine's log. A load looks at a file only while the
 * matching flag is set, which a successful save does, so tests that place files by hand set the
 * flag themselves.
 */
#include "frontend/ProfileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "frontend/RecordStream.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "platform/win32/CRandom.h"
#include "support/RecordFiles.h"
#include "support/UserFiles.h"

namespace {
// The buffer starts out as 0xEE, so a byte the serializer skips stays visible instead of passing
// for a written zero. The offset check holds the record to exactly STORED_SIZE bytes.
std::vector<uint8_t> bytesOf(ProfileData& profile) {
  std::vector<uint8_t> bytes(ProfileData::STORED_SIZE, 0xEE);
  RecordStream stream(bytes.data(), bytes.size(), true);
  profile.serialize(stream);
  EXPECT_EQ(stream.getOffset(), bytes.size());
  return bytes;
}

// Leaves the packet in writing mode with the cursor just past the last byte, which marks how much
// of the buffer a save stores. The caller owns the result.
Packet* writtenPacket(const std::vector<uint8_t>& content) {
  Packet* packet = new Packet(Packet::MODE_SKIP1, 256);
  for (uint8_t byte : content) *packet->cursor++ = byte;
  return packet;
}

class ProfileDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    profile.id = 0x1234abcd;
    profile.setName("Pilot");
  }
  // Saves into slot 0 and returns the raw file, tag included. The save also sets
  // savegameExists[0], so a test can load straight afterwards.
  std::vector<uint8_t> saveWave(const std::vector<uint8_t>& content) {
    std::unique_ptr<Packet> packet(writtenPacket(content));
    EXPECT_TRUE(profile.saveSavegamePacket(ProfileData::SAVEGAME_WAVE, packet.get()));
    return fileBytes(profile.getSavegameFile(ProfileData::SAVEGAME_WAVE));
  }
  // Members are built in this order and destroyed in reverse, so the engine stands for the whole
  // life of the profile.
  RecordEngine engine;
  ProfileData profile;
};
}  // namespace

TEST_F(ProfileDataTest, RandomIdTakesTheLowByteOfFourDrawsFirstMostSignificant) {
  crtSrand(1);  // the 15-bit generator's sequence: 41, 18467, 6334, 26500
  // In hexadecimal the draws are 0x0029, 0x4823, 0x18BE and 0x6784; their low bytes 29, 23, BE and
  // 84, joined in that order, give the id.
  EXPECT_EQ(makeRandomId(), 0x2923BE84u);
  crtSrand(1);
  // With the same seed the constructor arrives at the same id, so it takes its id from the first
  // four draws. reset() goes on from there in the sequence and gets another one.
  ProfileData profile;
  EXPECT_EQ(profile.id, 0x2923BE84u);
  profile.reset();
  EXPECT_NE(profile.id, 0x2923BE84u);
}

TEST_F(ProfileDataTest, StoredRecordPlacesEveryFieldAtItsOffset) {
  ProfileData profile;
  // Fifteen characters and the terminator fill the 16 bytes in front of the id, the longest name
  // the field holds.
  profile.setName("Fifteen chars!!");
  profile.id = 0xA1B2C3D4;
  profile.careerStats.score = 77;
  profile.careerStats.largestMultikill = 31;
  // Every medal gets its own value, so a wrong stride or a swapped pair shows up. The two
  // unlockable arrays get opposite patterns for the same reason.
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++) profile.medalCount[k] = 100 + k;
  for (int k = 0; k < ProfileData::UNLOCKABLE_COUNT; k++) {
    profile.unlocked[k] = k % 2;
    profile.unlockableEnabled[k] = 1 - k % 2;
  }
  profile.difficulty = 2;
  profile.savegameExists[0] = 0;
  profile.savegameExists[1] = 1;
  profile.savedLives = 4;
  profile.savedFirepower = 9;
  std::vector<uint8_t> bytes = bytesOf(profile);

  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[0])), "Fifteen chars!!");
  EXPECT_EQ(uint32_t(le32At(bytes, 16)), 0xA1B2C3D4u);
  EXPECT_EQ(le32At(bytes, 24), 77);
  // The statistics block starts at 24, so this field lies 5024 bytes into it; together with the
  // score it pins both ends of a long stretch.
  EXPECT_EQ(le32At(bytes, 24 + 5024), 31);
  for (int k = 0; k < ProfileData::MEDAL_COUNT; k++)
    EXPECT_EQ(le32At(bytes, 5312 + 264 * k), 100 + k) << "medal " << k;
  for (int k = 0; k < ProfileData::UNLOCKABLE_COUNT; k++) {
    EXPECT_EQ(bytes[8744 + k], k % 2) << "unlocked " << k;
    EXPECT_EQ(le32At(bytes, 8752 + 4 * k), 1 - k % 2) << "enabled " << k;
  }
  EXPECT_EQ(le32At(bytes, 8780), 2);
  EXPECT_EQ(bytes[8784], 0);
  EXPECT_EQ(bytes[8785], 1);
  EXPECT_EQ(le32At(bytes, 8788), 4);
  EXPECT_EQ(le32At(bytes, 8792), 9);
  // Padding between fields. Seven unlocked bytes from 8744 end at 8751, and one more byte brings
  // the next 32-bit value to 8752. As bytesOf() fills the buffer with 0xEE, a zero here means the
  // serializer wrote it.
  struct Gap {
    size_t offset, size;
  } gaps[] = {{20, 4}, {8751, 1}, {8786, 2}, {8796, 4}};
  for (const Gap& gap : gaps)
    for (size_t i = gap.offset; i < gap.offset + gap.size; i++) EXPECT_EQ(bytes[i], 0) << i;

  // Reading the bytes into a fresh profile and writing them again must reproduce them exactly,
  // which covers fields not checked one by one above.
  ProfileData back;
  RecordStream reader(bytes.data(), bytes.size());
  back.serialize(reader);
  EXPECT_EQ(bytesOf(back), bytes);
}

TEST_F(ProfileDataTest, SanitizeBringsFileValuesIntoRange) {
  ProfileData profile;
  // Leaves no terminator in the 16 bytes; sanitize() has to give up the last character for one,
  // hence 15 in the result.
  std::memset(profile.name, 'x', sizeof(profile.name));
  profile.difficulty = 7;
  profile.unlocked[3] = 5;
  // Flags are brought to 0 or 1 by being nonzero, not by clamping: -4 becomes 1, not 0.
  profile.unlockableEnabled[2] = -4;
  profile.savegameExists[1] = 9;
  EXPECT_TRUE(profile.sanitize());
  EXPECT_EQ(profile.getName(), std::string(15, 'x'));
  EXPECT_EQ(profile.difficulty, 2);
  EXPECT_EQ(profile.unlocked[3], 1);
  EXPECT_EQ(profile.unlockableEnabled[2], 1);
  EXPECT_EQ(profile.savegameExists[1], 1);
  // The result tells whether something had to be changed, so a second call on the repaired profile
  // returns false.
  EXPECT_FALSE(profile.sanitize());
}

TEST_F(ProfileDataTest, SavegameFilesAreNamedAfterTheProfileFileAndId) {
  profile.id = 42;
  std::string base = engine.dataFolder() + "QZ5.pro";
  EXPECT_EQ(ProfileData::getProfileFilePath(), base);
  // 42 is 0x2a, padded to eight digits. The letter in front of the id tells the two slots apart.
  EXPECT_EQ(profile.getSavegameFile(0), base + ".W0000002a");
  EXPECT_EQ(profile.getSavegameFile(1), base + ".P0000002a");
  EXPECT_THROW(profile.getSavegameFile(2), FatalError);
  try {
    profile.getSavegameFile(-1);
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("Should not be here."), std::string::npos);
  }
}

TEST_F(ProfileDataTest, SavedPacketIsTaggedAndLoadsBackInReadingMode) {
  // The zero, 0xFF, 13 and 10 would be cut off or altered if the content were handled as a string
  // or written in text mode.
  std::vector<uint8_t> content = {1, 2, 0, 0xFF, 13, 10, 7};
  std::vector<uint8_t> file = saveWave(content);
  EXPECT_EQ(profile.savegameExists[0], 1);
  EXPECT_EQ(profile.savegameExists[1], 0);
  ASSERT_EQ(file.size(), 16 + content.size());
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, file.end()), content);
  // The first 16 bytes are a keyed digest of the content alone; the content follows unpacked.
  EXPECT_EQ(hexOf(file.data(), 16), keyedDigestHex(0x3C9E1B47, content.data(), content.size()));

  std::unique_ptr<Packet> loaded(profile.loadSavegamePacket(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->bWriting);
  // Nothing has been consumed yet: the cursor stands at the start, ready for the caller to read
  // all seven bytes.
  EXPECT_EQ(loaded->getUnread(), int(content.size()));
  EXPECT_EQ(std::vector<uint8_t>(loaded->getBuffer(), loaded->getBuffer() + loaded->getSize()),
            content);
  EXPECT_NE(engine.logText().find("ProfileData::loadSavegamePacket(): Found saved game. Loading..."),
            std::string::npos);
  EXPECT_NE(engine.logText().find("ProfileData::loadSavegamePacket(): Done."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(profile.getSavegameFile(0) + ".tmp"));

  // A packet already in reading mode stores its whole length.
  loaded->cursor = loaded->buffer + 3;
  // The cursor stands at 3 of 7 bytes, so a save that measured by the cursor would store only
  // three.
  EXPECT_TRUE(profile.saveSavegamePacket(ProfileData::SAVEGAME_PLANET, loaded.get()));
  // Equal files in both slots also show that neither the slot nor the profile's id enters the tag.
  EXPECT_EQ(fileBytes(profile.getSavegameFile(1)), file);
}

TEST_F(ProfileDataTest, EmptyPacketIsTheSaltDigestAlone) {
  std::vector<uint8_t> file = saveWave({});
  EXPECT_EQ(hexOf(file.data(), file.size()), "e04a3a8fceb31c92b7335cddeb2a89e8");
  std::unique_ptr<Packet> loaded(profile.loadSavegamePacket(0));
  // An empty save game is still a save game: it loads as a packet of size 0, whereas null means
  // there is nothing to load.
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->getSize(), 0);
  EXPECT_NE(engine.logText().find("Done."), std::string::npos);
}

TEST_F(ProfileDataTest, DamagedOrMissingSavegamesLoadAsNothing) {
  std::vector<uint8_t> good = saveWave({5, 6, 7, 8});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file at all
    bool flag;
    const char* logLine;  // null: nothing logged
  } cases[] = {
      {"flag cleared", good, false, nullptr},
      {"no file", {}, true, nullptr},
      {"15 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), true,
       "WARNING: Invalid saved game. Discarding."},
      {"byte after the tag", good, true, "WARNING: Corrupted saved game. Discarding."},
      {"byte of the tag", good, true, "WARNING: Corrupted saved game. Discarding."},
  };
  // Byte 17 is the second content byte, after the 16-byte tag; byte 2 lies in the tag itself.
  // Either change makes the digest and the content disagree.
  cases[3].file[17] ^= 0x40;
  cases[4].file[2] ^= 0x01;
  std::string path = profile.getSavegameFile(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    if (!c.file.empty()) writeBytes(path, c.file);
    // With the flag cleared the load must ignore even a good file, and leave it where it is.
    profile.savegameExists[0] = c.flag;
    // The log keeps growing over all cases, so each one looks only at the part written after this
    // point.
    size_t logBefore = engine.logText().size();
    EXPECT_EQ(profile.loadSavegamePacket(0), nullptr);
    std::string logged = engine.logText().substr(logBefore);
    if (c.logLine) {
      EXPECT_EQ(countOf(logged, c.logLine), 1u) << logged;
      EXPECT_EQ(countOf(logged, "WARNING"), 1u) << logged;
    } else {
      EXPECT_EQ(logged, "");
    }
    // A failed load leaves the flag as it was; clearing it is up to the caller.
    EXPECT_EQ(profile.savegameExists[0], c.flag);
    if (c.logLine) {
      // Set aside whole, so that the next checkpoint does not write over it.
      EXPECT_FALSE(std::filesystem::exists(path));
      // Copies from earlier cases stay beside the file, so the newest one is the last in the list.
      EXPECT_EQ(fileBytes(setAsideCopies(path).back()), c.file);
      EXPECT_EQ(countOf(logged, "Kept '" + path + "' as '" + setAsideCopies(path).back() + "'."), 1u) << logged;
    } else {
      EXPECT_EQ(std::filesystem::exists(path), !c.file.empty());
    }
  }
}

// Whatever stands in place of a save game, loading it neither blocks nor reads past a save
// game's size; it is discarded and kept aside.
TEST_F(ProfileDataTest, SavegamesThatCannotBeReadAreSetAsideUnread) {
  const std::vector<uint8_t> good = saveWave({5, 6, 7, 8});
  const std::string path = profile.getSavegameFile(0);
  const std::string goodText(good.begin(), good.end());
  for (const DamageCase& c : kDamageCases) {
    if (c.damage == Damage::UNREADABLE && geteuid() == 0) continue;  // root reads it; see the e2e test
    if (c.damage == Damage::TRUNCATED || c.damage == Damage::FLIPPED) continue;  // the table above
    SCOPED_TRACE(c.what);
    const std::string bytes = makeDamaged(path, c.damage, goodText, 16 + 4 * CareerStats::STORED_SIZE + 4096);
    // Needed in every round: without the flag the load would return null before touching the
    // damaged file, and no warning would appear.
    profile.savegameExists[0] = 1;
    size_t logBefore = engine.logText().size();
    EXPECT_EQ(profile.loadSavegamePacket(0), nullptr);
    EXPECT_EQ(countOf(engine.logText().substr(logBefore), "WARNING: Invalid saved game. Discarding."), 1u);
    EXPECT_EQ(contentAt(path), "missing");
    EXPECT_TRUE(originalKept(path, c.damage, bytes));
  }
}

TEST_F(ProfileDataTest, DeletingASavegameRemovesOnlyItsFile) {
  saveWave({1});
  std::unique_ptr<Packet> packet(writtenPacket({2}));
  ASSERT_TRUE(profile.saveSavegamePacket(1, packet.get()));
  profile.deleteSavegame(0);
  EXPECT_FALSE(std::filesystem::exists(profile.getSavegameFile(0)));
  EXPECT_TRUE(std::filesystem::exists(profile.getSavegameFile(1)));
  // Deleting twice must stay silent, since a missing file is already the wanted result.
  profile.deleteSavegame(0);  // already gone: nothing to report
  EXPECT_EQ(countOf(engine.logText(), "WARNING"), 0u);
}

TEST_F(ProfileDataTest, FailedSaveKeepsTheFlagAndTheOldFile) {
  std::vector<uint8_t> old = saveWave({1, 2, 3});
  // Cleared by hand because saveWave() set it; otherwise a failed save that wrongly set the flag
  // would go unnoticed.
  profile.savegameExists[0] = 0;
  // The temporary file cannot be created where a folder of its name stands.
  std::filesystem::create_directory(profile.getSavegameFile(0) + ".tmp");
  std::unique_ptr<Packet> packet(writtenPacket({9, 9}));
  EXPECT_FALSE(profile.saveSavegamePacket(0, packet.get()));
  EXPECT_EQ(profile.savegameExists[0], 0);
  // The new content goes to the temporary file first, so a failure there never touches the
  // previous save.
  EXPECT_EQ(fileBytes(profile.getSavegameFile(0)), old);
  EXPECT_NE(engine.logText().find("WARNING: Could not write"), std::string::npos);
}

TEST_F(ProfileDataTest, ClearingFlagsLeavesThePlanetSave) {
  profile.savegameExists[0] = profile.savegameExists[1] = 1;
  profile.clearSavegameFlags();
  EXPECT_EQ(profile.savegameExists[0], 0);
  EXPECT_EQ(profile.savegameExists[1], 1);
  EXPECT_TRUE(profile.hasSavegame());
  profile.savegameExists[1] = 0;
  EXPECT_FALSE(profile.hasSavegame());
}

TEST_F(ProfileDataTest, UnlockablesAreActiveOnlyInSoloGamesWhenSwitchedOn) {
  // Slot 3 is switched on, slot 2 stays off and 7 is past the last index; all three are asked for
  // under each game type.
  profile.unlockableEnabled[3] = 1;
  EXPECT_FALSE(profile.isUnlockableActive(3));  // no game running
  qov->network = new QovNetwork();
  for (int gameType = 0; gameType <= 4; gameType++) {
    // The profile is not handed the role, yet its answer follows it, so at most one role may exist
    // at a time; it is deleted before the next type is tried.
    NetRole* role = new NetRole(gameType);
    EXPECT_EQ(profile.isUnlockableActive(3), gameType == 0) << "game type " << gameType;
    EXPECT_FALSE(profile.isUnlockableActive(2)) << "game type " << gameType;
    EXPECT_FALSE(profile.isUnlockableActive(7));
    delete role;
  }
  delete qov->network;
  // Clears the shared pointer, which would otherwise dangle when the fixture's engine is torn
  // down.
  qov->network = nullptr;
}
