// The career upload sends the profile file only as saved for this upload: a failed save stops
// it, even when an older file is still on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/MenuItemButton.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "language/TextKeys.h"
#include "online/ContextCareerUpload.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"
#include "support/RecordFiles.h"

namespace {

class CareerUploadSaveTest : public OnlineScreenFixture {
protected:
  CareerUploadSaveTest() { app->profileManager->createProfile("Rookie"); }
};

TEST_F(CareerUploadSaveTest, AFailedSaveStopsTheUploadInsteadOfSendingTheOlderFile) {
  const std::string path = ProfileData::getProfileFilePath();
  ASSERT_TRUE(app->profileManager->saveFile());
  const std::string older = readWholeFile(path);
  ASSERT_FALSE(older.empty());
  // The career changes, then the save cannot write its temporary file.
  app->profileManager->current().careerStats.score = 777;
  std::filesystem::create_directories(path + ".tmp");
  useWebHost("127.0.0.1:" + std::to_string(HttpTestServer::closedPort()));

  ContextCareerUpload* page = open(new ContextCareerUpload);
  clickNext();
  EXPECT_EQ(page->uploader, nullptr) << "the older file is not sent";
  EXPECT_EQ(lastLines(page->messageViewer, 2),
            (std::vector<std::string>{"Could not save QZ5.pro", text(TextId::FAILED)}));
  EXPECT_TRUE(page->nextButton->bDisabled);
  EXPECT_EQ(readWholeFile(path), older) << "the stored file is left as it was";
  clickCancel();
  EXPECT_EQ(root->getTopContext(), screen);
  std::filesystem::remove_all(path + ".tmp");
}

}  // namespace
