/*
 * Sends the high score record to a local HTTP server and checks the request and the page before
 * and after the reply. The server holds its answer until release is called, so the waiting state
 * can be examined without a race. Then the page must show the reply and turn Next into a button
 * that closes it.
 */
#include "online/ContextHighscoreUpload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/MenuItemButton.h"
#include "language/TextKeys.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"

namespace {

using ContextHighscoreUploadTest = OnlineScreenFixture;

TEST_F(ContextHighscoreUploadTest, SendsTheWholeRecordAsHeldInMemoryAndShowsTheReply) {
  app->hstRecord->insertHighScore("Ace", 900000, 50, 2, true);
  app->hstRecord->musicVolume = 7;  // not saved yet: the upload sends what is in memory
  // The reply ends in a line break, which must not produce an empty line in the viewer.
  HttpTestServer server(HttpTestServer::replyOf(200, "Rank 3 world-wide\r\n"), true);
  useWebHost(server.host());
  ContextHighscoreUpload* page = open(new ContextHighscoreUpload);
  EXPECT_EQ(linesOf(page->messageViewer),
            (std::vector<std::string>{text(TextId::UPLOADTEXT1), text(TextId::UPLOADTEXT2), text(TextId::UPLOADTEXT3)}));
  clickNext();
  // Disabling Next during the request keeps a second click from starting another one.
  EXPECT_TRUE(page->nextButton->bDisabled);
  EXPECT_EQ(page->messageViewer->lines.back(), text(TextId::STARTINGDOTS));
  server.release();
  ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));

  const std::string request = server.request();
  EXPECT_EQ(requestLine(request), "POST /qz5/highscoreupload.php HTTP/1.1");
  // The image is taken from memory again after the upload, so it matches only if the unsaved
  // volume was sent. The part carries a bare file name without a folder.
  const std::vector<uint8_t> image = app->hstRecord->toBytes();
  ASSERT_EQ(image.size(), 856u);
  EXPECT_EQ(partsOf(bodyOf(request)),
            (std::vector<Part>{{"HSTfile", "QZ5.hst", std::string(image.begin(), image.end())}}));
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{text(TextId::CONNECTED), "Rank 3 world-wide", text(TextId::DONEDOT)}));
  EXPECT_EQ(page->nextButton->caption, text(TextId::FINISH));
  clickNext();
  EXPECT_EQ(root->getTopContext(), screen) << "Finish closes the screen";
}

}  // namespace
