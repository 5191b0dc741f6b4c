/*
 * Checks the two text helpers of the upload screen, then drives a highscore upload against a local
 * test server. The screen tests set the web host before they open the page, click next, and run
 * frames until the page shows an outcome. The last one cancels mid-request instead and follows the
 * uploader, which the page and its worker share, until it is freed.
 */
#include "online/ContextUploadScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/MenuItemButton.h"
#include "language/TextKeys.h"
#include "online/ContextHighscoreUpload.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"

namespace {

TEST(ContextUploadScreenTextTest, ServerLinesAreShownWithoutControlCharactersAndCut) {
  struct Case {
    std::string line;
    std::string shown;
  };
  // Each control byte becomes one space, so only the final cut shortens a line. The explicit
  // length 3 keeps the zero byte inside the string.
  const Case cases[] = {
      {"Plain text | with bar", "Plain text | with bar"},
      {std::string("a\0b", 3), "a b"},
      {"\x1E" "ff0000red\x1F" "x\tz\x7F", " ff0000red x z "},
      {std::string(500, 'w'), std::string(ContextUploadScreen::MAX_REPLY_LINE_LENGTH, 'w')},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ContextUploadScreen::displayableLine(c.line), c.shown) << c.line;
}

TEST(ContextUploadScreenTextTest, FileNamesCannotBreakThePartHeader) {
  EXPECT_EQ(ContextUploadScreen::partFileName("/home/a/QZ5.pro"), "/home/a/QZ5.pro");
  // The quote, the CR and the LF each become an underscore. A quote would end the quoted file name
  // early, and a line break would end the header line.
  EXPECT_EQ(ContextUploadScreen::partFileName("/x\"y\r\nz"), "/x_y__z");
}

using ContextUploadScreenTest = OnlineScreenFixture;

TEST_F(ContextUploadScreenTest, ALongReplyShowsABoundedNumberOfLines) {
  std::string reply;
  for (int i = 0; i < 5000; ++i) reply += "line " + std::to_string(i) + "\n";
  HttpTestServer server(HttpTestServer::replyOf(200, reply));
  useWebHost(server.host());
  ContextHighscoreUpload* page = open(new ContextHighscoreUpload);
  clickNext();
  ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));
  // Reply lines count from 0, so the last one shown is the maximum less one; the closing text is
  // added beyond that bound.
  const std::string lastShown = "line " + std::to_string(ContextUploadScreen::MAX_REPLY_LINES - 1);
  EXPECT_EQ(lastLines(page->messageViewer, 2), (std::vector<std::string>{lastShown, text(TextId::DONEDOT)}));
}

TEST_F(ContextUploadScreenTest, AnUnreachableServerShowsTheUploadersMessage) {
  useWebHost("127.0.0.1:" + std::to_string(HttpTestServer::closedPort()));
  ContextHighscoreUpload* page = open(new ContextHighscoreUpload);
  clickNext();
  // Waits for the last line, as the next button stays disabled after a failure and cannot signal
  // the end.
  ASSERT_TRUE(frameUntil([&] { return page->messageViewer->lines.back() == text(TextId::FAILED); }));
  const std::string message = page->uploader->statusText;
  EXPECT_EQ(message.rfind("Could not ", 0), 0u) << message;
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{message, text(TextId::CHECKCONNECTION), text(TextId::FAILED)}));
  EXPECT_TRUE(page->nextButton->bDisabled);
  EXPECT_EQ(page->nextButton->caption, text(TextId::NEXT));
}

TEST_F(ContextUploadScreenTest, CancelDuringTheRequestClosesAtOnceAndTheWorkerFreesTheUploader) {
  HttpTestServer server(HttpTestServer::replyOf(200, "late"), true);
  useWebHost(server.host());
  ContextHighscoreUpload* page = open(new ContextHighscoreUpload);
  clickNext();
  ASSERT_TRUE(page->uploader);
  std::weak_ptr<HttpUpload> uploader = page->uploader;
  // A request that has arrived while its reply is held back puts the cancel below in the middle of
  // the exchange.
  ASSERT_FALSE(server.request().empty()) << "the request reached the server";
  EXPECT_EQ(uploader.lock()->status.load(), HttpUpload::STATUS_RUNNING);

  clickCancel();
  frame();
  EXPECT_EQ(root->getTopContext(), screen) << "the screen is gone while the request still runs";
  EXPECT_FALSE(uploader.expired()) << "the worker still holds it";
  server.release();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!uploader.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(uploader.expired()) << "freed by the worker once the request ended";
}

}  // namespace
