/*
 * Runs the crash report screen against a local HTTP server and follows the crash files from disk
 * to request to deletion. Tests write the files first, open the page, and let send click Next and
 * wait for the uploader to become idle. The request is then split into parts, and the page's lines
 * and buttons are checked. What happens to the files is decided when the page goes away: they are
 * deleted if the network wizard was completed and stay if it was not.
 */
#include "online/ContextCrashReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/StringHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/ProfileManager.h"
#include "language/TextKeys.h"
#include "online/ContextNetTest.h"
#include "online/CrashFiles.h"
#include "online/HttpUpload.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"

namespace {

class ContextCrashReportTest : public OnlineScreenFixture {
protected:
  // With the wizard completed, Next is usable and closing deletes the files. Tests of the other
  // state set the flag back before they open the page.
  ContextCrashReportTest() { app->hstRecord->bNetWizardDone = 1; }

  // The stream is a temporary, so the file is closed and its bytes are flushed when the statement
  // ends. Binary mode keeps newlines and zero bytes as given, which the size checks depend on.
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::vector<std::string> crashPaths() {
    return {getCrashLogPath(), getCrashScreenshotPath(), getCrashNetTrafficPath()};
  }
  // Adds one for each path that exists, so 3 means that all the files are there and 0 that none is
  // left.
  static int existingCrashFiles() {
    int n = 0;
    for (const std::string& path : crashPaths()) n += fileExists(path);
    return n;
  }
  // Sends the report to a server answering with the reply; returns the request as received.
  std::string send(ContextCrashReport* page, HttpTestServer& server) {
    clickNext();
    EXPECT_TRUE(page->uploader);
    // Waits for the uploader and not for the Next button, because a failed report leaves Next
    // disabled and such a wait would never succeed.
    EXPECT_TRUE(frameUntil([&] { return page->uploader->status == HttpUpload::STATUS_IDLE; }));
    return server.request();
  }
};

TEST_F(ContextCrashReportTest, TheNetTrafficRecordingLivesInTheCurrentFolderWhileTheDataFolderIsOverridden) {
  EXPECT_EQ(getCrashNetTrafficPath(), "./crash.QZ5.net");
  EXPECT_EQ(getCrashLogPath(), folder.dataFolder() + "crash.QZ5.log");
}

TEST_F(ContextCrashReportTest, SendsGameNameVersionAndEveryCrashFileThenDeletesThemOnClose) {
  // The explicit length 7 keeps the zero byte inside the picture, where a plain C string would end
  // after two bytes. The sizes are 17 + 7 + 3000 = 3024, the total shown on the page.
  const std::string log = "fatal: something\n", picture("\xFF\xD8\0\x01jpeg", 7), traffic(3000, '\x5A');
  write(getCrashLogPath(), log);
  write(getCrashScreenshotPath(), picture);
  write(getCrashNetTrafficPath(), traffic);
  HttpTestServer server(HttpTestServer::replyOf(200, "Thanks!\nReport 17 stored."));
  useWebHost(server.host());
  ContextCrashReport* page = open(new ContextCrashReport);
  EXPECT_EQ(linesOf(page->messageViewer),
            (std::vector<std::string>{text(TextId::ERRORREPORTINTRO1), text(TextId::ERRORREPORTINTRO2),
                                      text(TextId::ERRORREPORTINTRO3)}));
  EXPECT_EQ(page->wizardButton, nullptr) << "no wizard button once the wizard was completed";
  EXPECT_FALSE(page->nextButton->bDisabled);

  const std::string request = send(page, server);
  EXPECT_EQ(requestLine(request), "POST /qz5/crashreport.php HTTP/1.1");
  // The order of the parts is checked too: the two text fields without a file name come first,
  // then log, screenshot and recording, each under its path.
  EXPECT_EQ(partsOf(bodyOf(request)), (std::vector<Part>{{"gameName", "", "QZ5"},
                                                         {"gameVersion", "", "3.72"},
                                                         {"crashLog", getCrashLogPath(), log},
                                                         {"crashScreenshot", getCrashScreenshotPath(), picture},
                                                         {"crashNetTraffic", getCrashNetTrafficPath(), traffic}}));
  EXPECT_EQ(page->totalBytes, log.size() + picture.size() + traffic.size());
  // The reply's line break splits it into two lines of the viewer, placed between the connected
  // line and the final one.
  EXPECT_EQ(linesOf(page->messageViewer),
            (std::vector<std::string>{text(TextId::ERRORREPORTINTRO1), text(TextId::ERRORREPORTINTRO2),
                                      text(TextId::ERRORREPORTINTRO3), "Uploading error data (3,024 bytes).",
                                      text(TextId::ERRORREPORTPLEASEWAIT), text(TextId::CONNECTED), "Thanks!",
                                      "Report 17 stored.", text(TextId::DONEDOT)}));
  EXPECT_EQ(page->nextButton->caption, text(TextId::FINISH));
  EXPECT_FALSE(page->nextButton->bDisabled);
  EXPECT_EQ(existingCrashFiles(), 3) << "the files stay while the screen is open";

  // The click marks the page as finished and the frame takes it off the stack. The files go with
  // the page, so they are counted only after the frame.
  clickNext();
  frame();
  EXPECT_NE(root->getTopContext(), static_cast<Context*>(page)) << "Finish closes the screen";
  EXPECT_EQ(existingCrashFiles(), 0);
}

TEST_F(ContextCrashReportTest, MissingCrashFilesGiveNoPartAndCountNothing) {
  // Seven digits need two separators in the shown size, which the 3,024 of the full report does
  // not cover.
  const std::string log(1234567, 'L');
  write(getCrashLogPath(), log);
  HttpTestServer server(HttpTestServer::replyOf(200, "ok"));
  useWebHost(server.host());
  ContextCrashReport* page = open(new ContextCrashReport);
  const std::string request = send(page, server);
  std::vector<Part> parts = partsOf(bodyOf(request));
  // Two text fields and the log make three parts. A missing file leaves its part out altogether
  // and does not send an empty one.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].name, "crashLog");
  EXPECT_EQ(parts[2].data.size(), log.size());
  const std::vector<std::string> lines = linesOf(page->messageViewer);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Uploading error data (1,234,567 bytes)."), lines.end());
}

// A crash log past 2 GiB (sparse here): the report sends its last MAX_PART_BYTES, the game goes
// on, and a screenshot or recording over that size is left out rather than cut.
TEST_F(ContextCrashReportTest, AHugeLogSendsItsEndAndTheGameGoesOn) {
  // The size is 3 * 2^30 + 7 = 3221225479 bytes, more than a signed 32-bit number can hold.
  const uint64_t huge = (uint64_t(3) << 30) + 7;
  write(getCrashLogPath(), "first line\n");
  // Growing the file to huge - 6 and then appending the six bytes of "fatal\n" gives exactly huge
  // bytes, with the marker at the very end where the sent tail must contain it.
  std::filesystem::resize_file(getCrashLogPath(), huge - 6);
  std::ofstream(getCrashLogPath(), std::ios::binary | std::ios::app) << "fatal\n";
  write(getCrashScreenshotPath(), "small");
  write(getCrashNetTrafficPath(), "");
  // One byte over the limit is the smallest size at which the recording has to be dropped.
  std::filesystem::resize_file(getCrashNetTrafficPath(), ContextUploadScreen::MAX_PART_BYTES + 1);
  HttpTestServer server(HttpTestServer::replyOf(200, "ok"));
  useWebHost(server.host());
  ContextCrashReport* page = open(new ContextCrashReport);
  const std::vector<Part> parts = partsOf(bodyOf(send(page, server)));
  // The parts are the two text fields, the log's tail and the screenshot; the oversized recording
  // has none.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[2].name, "crashLog");
  ASSERT_EQ(parts[2].data.size(), ContextUploadScreen::MAX_PART_BYTES);
  EXPECT_EQ(parts[2].data.substr(parts[2].data.size() - 6), "fatal\n");
  EXPECT_EQ(parts[3].name, "crashScreenshot");
  // The total counts the bytes really sent: the full limit for the log and 5 for "small", nothing
  // for the recording.
  EXPECT_EQ(page->totalBytes, ContextUploadScreen::MAX_PART_BYTES + 5);
}

// A report that failed on the server is not kept for another try: with the wizard completed,
// closing by Cancel deletes the files just as Finish does.
TEST_F(ContextCrashReportTest, AFailedReportKeepsNextDisabledAndCancelStillDeletesTheFiles) {
  write(getCrashLogPath(), "log");
  write(getCrashNetTrafficPath(), "net");
  HttpTestServer server(HttpTestServer::replyOf(500, "oops"));
  useWebHost(server.host());
  ContextCrashReport* page = open(new ContextCrashReport);
  send(page, server);
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{"Failed with HTTP status code 500", text(TextId::CHECKCONNECTION),
                                      text(TextId::FAILED)}));
  EXPECT_TRUE(page->nextButton->bDisabled);
  // The click falls on a disabled button, so it must neither close the page nor start another
  // upload.
  clickNext();
  EXPECT_FALSE(page->bDone) << "Next stays disabled after a failure";
  clickCancel();
  frame();
  EXPECT_EQ(existingCrashFiles(), 0);
}

TEST_F(ContextCrashReportTest, WithoutTheWizardNothingCanBeSentAndTheFilesStay) {
  app->hstRecord->bNetWizardDone = 0;
  write(getCrashLogPath(), "log");
  ContextCrashReport* page = open(new ContextCrashReport);
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{" ", text(TextId::ERRORREPORTWIZARD1), text(TextId::ERRORREPORTWIZARD2)}));
  ASSERT_NE(page->wizardButton, nullptr);
  EXPECT_TRUE(page->nextButton->bDisabled);
  EXPECT_FALSE(page->wizardButton->bDisabled);
  clickNext();
  EXPECT_EQ(page->uploader, nullptr);

  // The middle of the button row holds the wizard button on this page.
  clickAt(0.0f, kButtonY);
  frame();
  Context* wizard = root->getTopContext();
  ASSERT_NE(dynamic_cast<ContextNetTest*>(wizard), nullptr) << "the wizard button opens the network wizard";
  EXPECT_FALSE(page->bDone);

  // The wizard's last page completes it; when the report is on top again, Next is usable.
  app->hstRecord->bNetWizardDone = 1;
  // The flag is set before the wizard leaves, because the report looks at it when it comes to the
  // top again in the next frame. Both buttons then swap: Next becomes usable and the wizard button
  // disabled.
  wizard->bDone = 1;
  frame();
  EXPECT_EQ(root->getTopContext(), static_cast<Context*>(page));
  EXPECT_FALSE(page->nextButton->bDisabled);
  EXPECT_TRUE(page->wizardButton->bDisabled);

  // Taking the flag back before closing shows that an earlier look at a completed wizard does not
  // settle the fate of the files.
  app->hstRecord->bNetWizardDone = 0;
  clickCancel();
  frame();
  EXPECT_EQ(existingCrashFiles(), 1) << "closed before the wizard was completed: the report comes back";
}

}  // namespace

// A close saves and lets go of the records first, then deletes the screens still stacked: the
// report screen, never closed by the player, keeps or deletes the files by the flag it read while
// the record was there.
TEST_F(ContextCrashReportTest, DeletedAfterTheCloseHasSavedTheRecordsItGoesByTheFlagItRead) {
  struct Case {
    uint8_t bWizardDone;
    int filesLeft;
  };
  // A completed wizard leaves no file and an uncompleted one leaves the log. The case that deletes
  // comes first, so the second starts without a leftover.
  for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
    SCOPED_TRACE(int(c.bWizardDone));
    app->hstRecord->bNetWizardDone = c.bWizardDone;
    write(getCrashLogPath(), "log");
    ContextCrashReport* page = open(new ContextCrashReport);
    // The records must be gone before the page is deleted, since the page's destructor is what
    // this test is about. A destructor reading the record at that point would use a null pointer.
    app->profileManager.reset();
    app->hstRecord.reset();
    // The page is taken out of the root before it is deleted by hand, so that the root does not
    // keep a pointer to a deleted child.
    root->removeChild(page);
    delete page;
    EXPECT_EQ(existingCrashFiles(), c.filesLeft);
    // The next pass writes to the record at its start, so both objects have to exist again.
    app->hstRecord = std::make_unique<HstRecord>();
    app->profileManager = std::make_unique<ProfileManager>();
    app->hstRecord->bFullScreen = 0;
  }
}
