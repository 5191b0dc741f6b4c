/*
 * Checks the career record byte by byte, then the screen that sends it. The record tests need no
 * server: they fill a profile, call buildCareerRecord and read the result back at fixed offsets,
 * with tagVerifies recomputing the digest as a receiver would. The screen tests open the page,
 * click Next and compare what a local HTTP server received with a record built again from the same
 * profile and with the file on disk. That comparison works only because equal data gives an equal
 * record.
 */
#include "online/ContextCareerUpload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/MenuItemButton.h"
#include "frontend/ProfileData.h"
#include "language/TextKeys.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"
#include "support/RecordFiles.h"
#include "support/TestEngine.h"

namespace {

using Record = ContextCareerUpload::CareerRecord;

int32_t intAt(const Record& record, size_t offset) {
  return le32At(std::vector<uint8_t>(record.begin(), record.end()), offset);
}

// What a receiver does: zero the tag of a copy, digest it with the salt, compare.
bool tagVerifies(const Record& record) {
  // The tag is part of the digested bytes, so it has to be zeroed first. This is done in a copy
  // because the original tag is still needed for the comparison.
  Record copy = record;
  std::memset(copy.data(), 0, 16);
  return keyedDigestHex(MD5_RECORD_SALT, copy.data(), copy.size()) == hexOf(record.data(), 16);
}

// Gives each record test new settings and a new profile with a fixed id, so a test sets just the
// fields it is about and can expect zeros elsewhere.
class ContextCareerRecordTest : public ::testing::Test {
protected:
  ContextCareerRecordTest() { profile.id = 0xA1B2C3D4u; }
  RecordEngine engine;
  HstRecord settings;
  ProfileData profile;
};

TEST_F(ContextCareerRecordTest, AFreshProfileGivesTheSettingsHeadNameIdAndZeros) {
  profile.setName("Pilot");
  const Record record = ContextCareerUpload::buildCareerRecord(settings, profile);
  const std::vector<uint8_t> image = settings.toBytes();
  // The settings image starts after the 16 tag bytes, and its first 88 bytes fill offsets 16 to
  // 103. The text checks at 16, 48 and 100 therefore look at image offsets 0, 32 and 84.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 16, record.begin() + 104),
            std::vector<uint8_t>(image.begin(), image.begin() + 88));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[16])), "QZ5");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[48])), "3.72");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[100]), 2), "--");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[104])), "Pilot");
  EXPECT_EQ(uint32_t(intAt(record, 120)), 0xA1B2C3D4u);
  // Comparing whole vectors also fixes the length: 124 + 136 gives a record of 260 bytes.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 124, record.end()), std::vector<uint8_t>(136, 0));
  EXPECT_TRUE(tagVerifies(record));
}

TEST_F(ContextCareerRecordTest, CountersPlayTimeAndMedalsLandAtTheirOffsets) {
  CareerStats& stats = profile.careerStats;
  // Counter k of the record holds 1000 + k; the medals 500 + k.
  for (int k = 0; k < CareerStats::COUNTER_COUNT; ++k) stats.counter(k + 1) = 1000 + k;
  // Distinct values in every slot make a shifted or swapped field show up, which equal values
  // would hide.
  for (int m = 0; m < ProfileData::MEDAL_COUNT; ++m) profile.medalCount[m] = 500 + m;
  stats.playTime = 59.9;
  const Record record = ContextCareerUpload::buildCareerRecord(settings, profile);
  EXPECT_EQ(intAt(record, 124), 1000);
  EXPECT_EQ(intAt(record, 128), 1001);
  EXPECT_EQ(intAt(record, 132), 59) << "the play time is truncated";
  // The play time sits at 132 between counters 1 and 2, so from k = 2 on the counters lie one slot
  // further: k = 2 is at 136, k = 3 at 140.
  for (int k = 2; k < CareerStats::COUNTER_COUNT; ++k) EXPECT_EQ(intAt(record, size_t(136 + 4 * (k - 2))), 1000 + k) << k;
  for (int m = 0; m < ProfileData::MEDAL_COUNT; ++m) EXPECT_EQ(intAt(record, size_t(208 + 4 * m)), 500 + m) << m;
  EXPECT_TRUE(tagVerifies(record));
}

TEST_F(ContextCareerRecordTest, ScoreNameAndPlayTimeEdgeCases) {
  struct Case {
    const char* name;
    int32_t score, billions;
    double playTime;
    int32_t seconds;
  };
  // The first name has 15 characters and fills offsets 104 to 118, leaving 119 for the terminator.
  // Play time is cut toward zero, so 3600.99 gives 3600 and -0.5 gives 0, and values beyond the
  // int32 range stop at its limits.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNO", 500000000, 1, 0.0, 0},
      {"A", 999999999, 0, 3600.99, 3600},
      {"B", 0, 0, -0.5, 0},
      {"C", 0, 0, 1e300, INT32_MAX},
      {"D", 0, 0, -1e300, INT32_MIN},
  };
  // The same profile is used for all cases, so each pass sets every field it checks. The longest
  // name comes first, and the shorter ones after it must not show its remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile.setName(c.name);
    profile.careerStats.score = c.score;
    profile.careerStats.scoreBillions = c.billions;
    profile.careerStats.playTime = c.playTime;
    const Record record = ContextCareerUpload::buildCareerRecord(settings, profile);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[104])), c.name);
    EXPECT_EQ(record[119], 0) << "the name stays terminated";
    EXPECT_EQ(intAt(record, 124), c.score);
    EXPECT_EQ(intAt(record, 128), c.billions);
    EXPECT_EQ(intAt(record, 132), c.seconds);
  }
}

// Nothing that differs from call to call, such as a time or a random number, may enter the record.
// Medal 12 lies at 208 + 4 * 12 = 256, so the changed tag also shows that the digest reaches the
// last four bytes.
TEST_F(ContextCareerRecordTest, UnchangedDataGivesTheSameRecordAndAnyChangeAnotherTag) {
  const Record first = ContextCareerUpload::buildCareerRecord(settings, profile);
  EXPECT_EQ(ContextCareerUpload::buildCareerRecord(settings, profile), first);
  profile.medalCount[12] = 1;
  const Record changed = ContextCareerUpload::buildCareerRecord(settings, profile);
  EXPECT_NE(std::vector<uint8_t>(changed.begin(), changed.begin() + 16),
            std::vector<uint8_t>(first.begin(), first.begin() + 16));
  EXPECT_TRUE(tagVerifies(changed));
}

class ContextCareerUploadTest : public OnlineScreenFixture {
protected:
  // The score is set in memory after the profile is created and is not saved here, so finding it
  // in the upload shows that the current state is sent.
  ContextCareerUploadTest() {
    app->profileManager->createProfile("Rookie");
    app->profileManager->current().careerStats.score = 4242;
  }
};

TEST_F(ContextCareerUploadTest, SendsTheCareerRecordAndTheProfileFileSavedJustBefore) {
  const std::string path = ProfileData::getProfileFilePath();
  // With no file beforehand, the file part checked below can only come from a save made by the
  // upload itself.
  ASSERT_FALSE(fileExists(path)) << "nothing saved before the upload";
  HttpTestServer server(HttpTestServer::replyOf(200, "Career stored"));
  useWebHost(server.host());
  ContextCareerUpload* page = open(new ContextCareerUpload);
  EXPECT_EQ(linesOf(page->messageViewer),
            (std::vector<std::string>{text(TextId::UPLOADTEXT1), text(TextId::UPLOADTEXT2), text(TextId::UPLOADTEXT3)}));
  clickNext();
  ASSERT_TRUE(page->uploader);
  // Next is disabled during the request, and its return marks the successful end. The request and
  // the last lines are read only after that.
  ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));

  const std::string request = server.request();
  EXPECT_EQ(requestLine(request), "POST /qz5/careerupload.php HTTP/1.1");
  const Record record = ContextCareerUpload::buildCareerRecord(*app->hstRecord, app->profileManager->current());
  const std::string file = readWholeFile(path);
  ASSERT_FALSE(file.empty()) << "the profile list was saved";
  // Both parts carry the profile path as their file name. The first holds the record from memory,
  // the second the bytes of the saved file.
  EXPECT_EQ(partsOf(bodyOf(request)),
            (std::vector<Part>{{"PROfile", path, std::string(record.begin(), record.end())}, {"PROdiskfile", path, file}}));
  EXPECT_EQ(intAt(record, 124), 4242);
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{text(TextId::CONNECTED), "Career stored", text(TextId::DONEDOT)}));
  EXPECT_EQ(page->nextButton->caption, text(TextId::FINISH));
}

TEST_F(ContextCareerUploadTest, AProfileFileThatCannotBeWrittenStopsTheUploadWithoutEndingTheProgram) {
  // A folder in the file's place: the save fails and there is no file to send.
  std::filesystem::create_directories(ProfileData::getProfileFilePath());
  // No test server is started here, so the expected lines have to come from the failed save and
  // not from a reply.
  useWebHost("127.0.0.1:" + std::to_string(HttpTestServer::closedPort()));
  ContextCareerUpload* page = open(new ContextCareerUpload);
  clickNext();
  EXPECT_EQ(page->uploader, nullptr) << "nothing is sent";
  EXPECT_EQ(lastLines(page->messageViewer, 2),
            (std::vector<std::string>{"Could not save QZ5.pro", text(TextId::FAILED)}));
  EXPECT_TRUE(page->nextButton->bDisabled);
  clickCancel();
  EXPECT_EQ(root->getTopContext(), screen) << "Cancel closes the screen";
  std::filesystem::remove(ProfileData::getProfileFilePath());
}

}  // namespace
