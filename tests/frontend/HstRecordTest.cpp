/*
 * Checks the saved record of scores and settings: its 856-byte image, the file that image is
 * packed into, the repair of damaged or older data on load, and the counting of play time.
 * Constructing a record loads the file from the data folder or falls back to defaults, and
 * destroying it saves, so a test runs one session per scope and reads the outcome from the next
 * record. Both clocks handed to the constructor read globals that a test moves by hand. A file or
 * clock value left by one case is therefore seen by the next unless it is put back.
 */
#include "frontend/HstRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "platform/win32/CRandom.h"
#include "platform/lifetime/CloseSaver.h"
#include "support/RecordFiles.h"

namespace {
int64_t fakeNow = 1700000000;  // the wall clock
int64_t fakeClock() { return fakeNow; }
int64_t fakePlayNow = 5000;  // the play time's clock, which no clock step moves
int64_t fakePlayClock() { return fakePlayNow; }

class HstRecordTest : public ::testing::Test {
protected:
  // The clock variables are globals and outlive the fixture object, so a test that moved them
  // would otherwise shift the start time of the next one.
  void SetUp() override {
    fakeNow = 1700000000;
    fakePlayNow = 5000;
  }
  std::string hstPath() const { return engine.dataFolder() + "QZ5.hst"; }
  // As a fixture member it outlives the records local to a test body, whose destructors still need
  // the data folder in order to save.
  RecordEngine engine;
};

std::vector<uint8_t> rowBytes(const HighScoreRow& row) {
  uint8_t bytes[HighScoreRow::STORED_SIZE];
  row.toBytes(bytes);
  return std::vector<uint8_t>(bytes, bytes + sizeof(bytes));
}
}  // namespace

TEST_F(HstRecordTest, DefaultsFillTheImageAtTheirOffsets) {
  // Fixing the seed makes the filler bytes predictable. The word at offset 4 takes the low bytes
  // of draws five to eight, the first of them highest: 19169, 15724, 11478 and 29358 end in E1,
  // 6C, D6 and AE, giving 0xE16CD6AE, stored low byte first.
  crtSrand(1);  // 15-bit sequence 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, ...
  HstRecord record(fakeClock, fakePlayClock);
  std::vector<uint8_t> image = record.toBytes();
  ASSERT_EQ(image.size(), 856u);
  // The second random word is filler of the game name field.
  EXPECT_EQ(hexOf(&image[4], 4), "aed66ce1");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[0])), "QZ5");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[32])), "3.72");
  EXPECT_EQ(image[48], 0);
  EXPECT_EQ(le32At(image, 80), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[84]), 2), "--");

  // One expected number in the image. The size selects how many bytes are read at the offset, so a
  // one-byte flag is checked without its neighbours.
  struct Field {
    size_t offset;
    int size;
    int64_t value;
  } fields[] = {
      {648, 4, 1},   {652, 4, 2},   {656, 4, 100}, {660, 1, 1},   {661, 1, 1},   {662, 1, 0},
      {663, 1, 0},   {664, 4, 1},   {668, 4, 24},  {672, 4, 15},  {676, 1, 1},   {680, 4, 2},
      {684, 1, 0},   {685, 1, 1},   {686, 1, 0},   {687, 1, 0},   {719, 1, 0},   {720, 2, 2},
      {722, 2, 0},   {724, 4, 0},   {728, 4, 0},   {732, 4, 0},   {736, 4, 0},   {740, 4, 2},
      {744, 4, 2},   {748, 4, 0},   {752, 4, 0},   {756, 4, 0},   {760, 4, 0},   {768, 4, 203},
      {772, 4, 30},  {776, 4, 205}, {780, 4, 32},  {784, 4, 200}, {788, 4, 17},  {792, 4, 208},
      {796, 4, 45},  {800, 4, 57},  {804, 4, 42},  {808, 4, 28},  {812, 4, 29},  {816, 4, 20},
      {824, 4, 1700000000},         {828, 4, 0},   {832, 4, 0},   {836, 1, 1},
  };
  for (const Field& f : fields) {
    int64_t got = f.size == 1 ? image[f.offset]
                  : f.size == 2 ? (image[f.offset] | image[f.offset + 1] << 8)
                                : le32At(image, f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
  float z;
  // Copying the four bytes gives the stored float without reading the byte buffer through a float
  // pointer.
  std::memcpy(&z, &image[764], 4);
  EXPECT_EQ(z, -1.0f);

  for (int k = 0; k < 10; k++) {
    const HighScoreRow& row = record.highScores[k];
    // Ten rows of 56 bytes start at offset 88, so the last one begins at 592 and ends at 648,
    // where the settings table above starts. Within a row the tag takes 16 bytes, the name 16, and
    // the score follows at 32.
    size_t at = 88 + 56 * k;
    EXPECT_EQ(le32At(image, at + 32), 100000 - 10000 * k);
    EXPECT_EQ(le32At(image, at + 36), 10 - k);
    EXPECT_EQ(le32At(image, at + 40), 0);
    EXPECT_EQ(le32At(image, at + 48), 1700000000);
    EXPECT_EQ(image[at + 16], 0);  // empty name
    EXPECT_EQ(hexOf(&image[at], 16), std::string(32, '0'));
    EXPECT_EQ(row.getName(), "");
  }
}

TEST_F(HstRecordTest, InsertPlacesTheScoreBelowEqualRows) {
  struct Case {
    // The default scores run from 100000 down to 10000 in steps of 10000. A tie goes below its
    // equal, so 100000 lands at index 1 and 10000 falls off the table with -1, while 55000 passes
    // 50000 and takes index 5.
    int score, wantIndex;
  } cases[] = {{100000, 1}, {100001, 0}, {10000, -1}, {10001, 9}, {55000, 5}};
  for (const Case& c : cases) {
    HstRecord record(fakeClock, fakePlayClock);
    // The record of the previous pass saved its rows when it was destroyed and this constructor
    // may have loaded them, so the default rows have to be put back first.
    record.resetHighScores();
    std::vector<int> before;
    for (const HighScoreRow& row : record.highScores) before.push_back(row.score);
    // Moved after the rows were filled, so that the time check below can tell the moment of the
    // insert from the moment of the load.
    fakeNow = 1700000123;
    EXPECT_EQ(record.insertHighScore("Ace", c.score, 7, 1, false), c.wantIndex) << c.score;
    std::vector<int> expected = before;
    if (c.wantIndex >= 0) {
      // Models the insert on a plain list: the rows from the index on move down one place and the
      // lowest drops out, which keeps the table at ten. With -1 the list stays as it was.
      expected.insert(expected.begin() + c.wantIndex, c.score);
      expected.pop_back();
      const HighScoreRow& row = record.highScores[c.wantIndex];
      EXPECT_EQ(row.getName(), "Ace");
      EXPECT_EQ(row.progress, 7);
      EXPECT_EQ(row.difficulty, 1);
      EXPECT_EQ(row.time, 1700000123);
      EXPECT_EQ(hexOf(row.tag, 16), "01" + std::string(30, '0'));  // the unsigned mark
      EXPECT_FALSE(row.isSigned());
    }
    std::vector<int> after;
    for (const HighScoreRow& row : record.highScores) after.push_back(row.score);
    EXPECT_EQ(after, expected) << c.score;
    fakeNow = 1700000000;
    std::filesystem::remove(hstPath());
  }
}

TEST_F(HstRecordTest, SignedRowMatchesTheKeyedDigestOfItsBytes) {
  HstRecord record(fakeClock, fakePlayClock);
  // An insert leaves the name bytes after the terminator as they were, and they are part of the
  // row's bytes. Zeroing them and the padding gives the digest below a fixed input.
  std::memset(record.highScores[0].name, 0, 16);
  record.highScores[0].padding = 0;
  EXPECT_EQ(record.insertHighScore("Ace", 123456, 121, 2, true), 0);
  const HighScoreRow& row = record.highScores[0];
  std::vector<uint8_t> bytes = rowBytes(row);
  // The 40 bytes after the tag, integers low byte first: the name, then 40e20100 for 123456, 79
  // for 121, 2 for the difficulty, four bytes of padding, and the time 1700000000 in eight bytes.
  EXPECT_EQ(hexOf(bytes.data() + 16, 40),
            "4163650000000000000000000000000040e20100790000000200000000000000"
            "00f1536500000000");
  EXPECT_EQ(hexOf(row.tag, 16), "cd9687eeb9ad18c006b78de091db9acf");
  EXPECT_TRUE(row.isSigned());

  HighScoreRow forged = row;
  // The tag is copied along but the score is not the one it was made from, so the row must stop
  // counting as signed.
  forged.score = 999999;
  EXPECT_FALSE(forged.isSigned());
}

TEST_F(HstRecordTest, NamesAreCutToFifteenCharactersKeepingLaterBytes) {
  HstRecord record(fakeClock, fakePlayClock);
  // Filling the field with a visible byte shows which positions the insert writes. Each score here
  // beats the top row, so the new name goes into row 0 over these bytes.
  std::memset(record.highScores[0].name, 'z', 16);
  record.insertHighScore("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 200000, 1, 0, true);
  EXPECT_EQ(record.highScores[0].getName(), "ABCDEFGHIJKLMNO");
  std::memset(record.highScores[0].name, 'z', 16);
  record.insertHighScore("Al", 300000, 1, 0, true);
  // The explicit length 3 keeps the terminator inside the string. Two letters, the terminator and
  // 13 old bytes make up the 16 of the field.
  EXPECT_EQ(std::string(record.highScores[0].name, 16), std::string("Al\0", 3).append(13, 'z'));
  EXPECT_TRUE(record.highScores[0].isSigned());
}

TEST_F(HstRecordTest, FileRoundTripsTheWholeImage) {
  std::vector<uint8_t> saved;
  {
    HstRecord record(fakeClock, fakePlayClock);
    record.insertHighScore("Saved", 500000, 121, 2, true);
    record.soundVolume = 3;
    std::strcpy(record.netKeyword, "orbit");
    record.keyBindings[HstRecord::KEY_FIRE + 1] = 311;
    // Taken before the scope ends and the destructor writes the file. Neither fake clock moves
    // until the reload, so the run start and the play time agree too and the whole images can be
    // compared.
    saved = record.toBytes();
  }
  std::vector<uint8_t> file = fileBytes(hstPath());
  EXPECT_EQ(hashString("QZ5.hst3.72"), 0x89DDD047u);
  // The digest sits in bytes 48 to 63 and covers what follows from byte 64 to the end, beginning
  // with the payload size 856. Its key is the hash of the file name joined to the version.
  EXPECT_EQ(hexOf(file.data() + 48, 16), keyedDigestHex(0x89DDD047u, file.data() + 64, file.size() - 64));
  EXPECT_EQ(le32At(file, 64), 856);
  EXPECT_FALSE(std::filesystem::exists(hstPath() + ".tmp"));

  HstRecord loaded(fakeClock, fakePlayClock);
  EXPECT_EQ(loaded.toBytes(), saved);
  EXPECT_TRUE(loaded.highScores[0].isSigned());
  EXPECT_EQ(HstRecord::getFilePath(), hstPath());
  EXPECT_EQ(HstRecord::getFileName(), "QZ5.hst");
}

TEST_F(HstRecordTest, DamagedFileLeavesDefaultsAndIsKeptAside) {
  { HstRecord record(fakeClock, fakePlayClock); record.soundVolume = 5; }
  std::vector<uint8_t> file = fileBytes(hstPath());
  // Flips one bit past offset 64, inside the range the digest covers, so the stored digest no
  // longer matches.
  file[80] ^= 0x20;
  writeBytes(hstPath(), file);
  // Remembering the length of the log limits the count below to warnings written from here on.
  size_t logBefore = engine.logText().size();
  {
    HstRecord record(fakeClock, fakePlayClock);
    EXPECT_EQ(record.soundVolume, 24);
    EXPECT_EQ(fileBytes(hstPath() + ".bad"), file);
  }
  EXPECT_EQ(countOf(engine.logText().substr(logBefore), "WARNING"), 1u);
}

TEST_F(HstRecordTest, FailedSaveKeepsTheOldFile) {
  { HstRecord record(fakeClock, fakePlayClock); }
  std::vector<uint8_t> old = fileBytes(hstPath());
  // A directory of this name cannot be opened as a file for writing, so the save fails at its
  // temporary file, before the real one is replaced.
  std::filesystem::create_directory(hstPath() + ".tmp");
  HstRecord record(fakeClock, fakePlayClock);
  record.soundVolume = 1;
  EXPECT_FALSE(record.save());
  EXPECT_EQ(fileBytes(hstPath()), old);
}

TEST_F(HstRecordTest, MigratedRecordKeepsEverythingButVersionAndRowTags) {
  std::vector<uint8_t> old;
  {
    HstRecord record(fakeClock, fakePlayClock);
    record.insertHighScore("Old", 400000, 50, 1, true);
    // Five bytes, so that the terminator is copied along with the four characters.
    std::memcpy(record.version, "3.60", 5);
    record.musicVolume = 9;
    old = record.toBytes();
  }
  // The scope above has just saved a current file, which has to go for the constructor to turn to
  // the folder of the older version.
  std::filesystem::remove(hstPath());
  std::string folder = engine.versionFolder("3.60");
  ASSERT_TRUE(qov->fileManager->savePackedFile(old.data(), 856, folder, "QZ5.hst", "3.60"));

  HstRecord record(fakeClock, fakePlayClock);
  std::vector<uint8_t> image = record.toBytes();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[32])), "3.72");
  for (size_t i = 0; i < image.size(); i++) {
    bool inVersion = i >= 32 && i < 37;
    // True in the first 16 bytes of each 56-byte row: offset 144 is 56 past the start of the
    // table, remainder 0, and so begins the tag of the second row. Those tags must come out as
    // zeros.
    bool inTag = i >= 88 && i < 648 && (i - 88) % 56 < 16;
    if (inTag) {
      ASSERT_EQ(image[i], 0) << i;
    } else if (!inVersion) {
      ASSERT_EQ(image[i], old[i]) << i;
    }
  }
  EXPECT_EQ(record.musicVolume, 9);
  EXPECT_TRUE(std::filesystem::exists(folder + "QZ5.hst"));
}

TEST_F(HstRecordTest, PlayTimeAddsTheWholeSecondsOfEachRun) {
  // The first run lasts 100 s and the second 50 s. The 900 s between them, from 1100 to 2000,
  // belong to no session and must not appear in the total of 150.
  fakePlayNow = 1000;
  { HstRecord record(fakeClock, fakePlayClock); fakePlayNow = 1100; }
  fakePlayNow = 2000;
  { HstRecord record(fakeClock, fakePlayClock); fakePlayNow = 2050; }
  HstRecord record(fakeClock, fakePlayClock);
  EXPECT_EQ(record.totalPlayTime, 150);
}

// The total stops at the largest time the record holds: a session that would carry it past keeps
// it there, neither wrapped to a negative time nor lost.
TEST_F(HstRecordTest, PlayTimeStopsAtItsLargestValue) {
  fakePlayNow = 1000;
  {
    HstRecord record(fakeClock, fakePlayClock);
    // Leaves room for 10 more seconds while the session lasts 100, so a plain 32-bit sum would
    // overflow.
    record.totalPlayTime = INT32_MAX - 10;
    fakePlayNow = 1100;
  }
  EXPECT_EQ(HstRecord(fakeClock, fakePlayClock).totalPlayTime, INT32_MAX);
}

// A close asked for at one moment and saved later (a display that did not answer, a starved
// processor) counts the session up to the close only; an end the clock has not reached, or none,
// counts up to the save.
TEST_F(HstRecordTest, PlayTimeEndsAtTheCloseNotAtTheSave) {
  struct Case {
    const char* what;
    int64_t end;  // 0: none given
    int32_t played;
  };
  // The session starts at 1000 and is saved at 1302. An end of 1002 gives 2 s, an end of 0 or 2000
  // gives the full 302, and 900 gives 0, not -100.
  const Case cases[] = {
      {"a close that waited 300 s to save", 1002, 2},
      {"no close time", 0, 302},
      {"a close time after the save", 2000, 302},
      {"a close before the record's start", 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the total of the previous case would be loaded and added to.
    std::filesystem::remove(hstPath());
    fakePlayNow = 1000;
    {
      HstRecord record(fakeClock, fakePlayClock);
      record.endSessionAt(c.end);
      fakePlayNow = 1302;
    }
    EXPECT_EQ(HstRecord(fakeClock, fakePlayClock).totalPlayTime, c.played);
  }
}

// The wall clock stepped during a session (by hand, by NTP) changes neither the play time nor the
// stored start of the run, which is the time of day of the load.
TEST_F(HstRecordTest, PlayTimeIgnoresWallClockSteps) {
  struct Case {
    const char* what;
    int64_t step;  // added to the wall clock during the session
  };
  const Case cases[] = {{"a day forward", 86400}, {"a day back", -86400}, {"an hour forward", 3600}, {"none", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(hstPath());
    fakeNow = 1700000000;
    fakePlayNow = 1000;
    {
      HstRecord record(fakeClock, fakePlayClock);
      EXPECT_EQ(record.runStartTime, 1700000000);
      // Both clocks advance by the same 5 s, and the wall clock takes the step on top. With a day
      // back it ends at 1699913605, and the next record must report that as its start while the
      // play time is still 5.
      fakeNow += c.step + 5;
      fakePlayNow += 5;
    }
    HstRecord record(fakeClock, fakePlayClock);
    EXPECT_EQ(record.totalPlayTime, 5);
    EXPECT_EQ(record.runStartTime, fakeNow);
  }
}

TEST_F(HstRecordTest, OutOfRangeSettingsFromAFileAreCorrected) {
  {
    // The fields are set directly and reach the file when the scope closes, so the corrections are
    // looked for in the record loaded afterwards.
    HstRecord record(fakeClock, fakePlayClock);
    record.maxFps = 0;
    record.videoMode = 9;
    record.soundQuality = -1;
    record.soundVolume = 99;
    record.connectionType = 1;
    record.maxPlayers = 4;
    record.countryIndex = 500;
    record.keyBindings[HstRecord::KEY_CHAT] = 4000;
    record.keyBindings[HstRecord::KEY_LEFT] = -2;
    std::memset(record.netKeyword, 'k', 16);
    record.location[0] = std::numeric_limits<float>::quiet_NaN();
  }
  size_t logBefore = engine.logText().size();
  HstRecord record(fakeClock, fakePlayClock);
  EXPECT_EQ(record.maxFps, 25);
  EXPECT_EQ(record.videoMode, 4);
  EXPECT_EQ(record.soundQuality, 0);
  EXPECT_EQ(record.soundVolume, 24);
  EXPECT_EQ(record.maxPlayers, 2);
  EXPECT_EQ(record.countryIndex, 240);
  // A bad key is replaced and not moved to the nearest limit: -2 becomes 203 and 4000 becomes 20,
  // both values of the default key table.
  EXPECT_EQ(record.keyBindings[HstRecord::KEY_CHAT], 20);
  EXPECT_EQ(record.keyBindings[HstRecord::KEY_LEFT], 203);
  EXPECT_EQ(std::string(record.netKeyword), std::string(15, 'k'));
  EXPECT_EQ(record.location[2], -1.0f);
  EXPECT_TRUE(std::isfinite(record.location[0]));
  EXPECT_EQ(countOf(engine.logText().substr(logBefore), "WARNING"), 1u);
  // A second pass finds nothing more to correct, so the corrected values themselves lie within the
  // accepted ranges.
  EXPECT_FALSE(record.sanitize());
}

// The play time of a session ends at its close signal's time (endSessionAt), which must be a time
// of the play time's own clock.
TEST(HstRecordCloseTest, TheCloseSignalsTimeIsOnThePlayTimeClock) {
  // Reading the clock on both sides of the signal brackets its time, so the check needs no fixed
  // value and no waiting.
  const int64_t before = HstRecord::playTimeClock();
  CloseSaver::onCloseSignal();
  const int64_t after = HstRecord::playTimeClock();
  EXPECT_GE(CloseSaver::signalTime(), before);
  EXPECT_LE(CloseSaver::signalTime(), after);
}
