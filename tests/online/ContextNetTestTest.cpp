/*
 * Drives the network test page of the wizard against a local HTTP server, from the introduction to
 * the next page. A click on Next sends game name and version, and the reply decides the master
 * server address in the record: a valid address is stored, and other text is shown while the
 * address is cleared. Further tests cover the switch to a window, the help page and a game port in
 * use. The address parser is also tested alone, without a screen.
 */
#include "online/ContextNetTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCheckbox.h"
#include "graphics/QovGraphics.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetAddress.h"
#include "online/ContextOnlineHelp.h"
#include "online/HttpUpload.h"
#include "platform/socket/WinSock.h"
#include "support/OnlineScreenFixture.h"
#include "support/HttpTestServer.h"

namespace {

class ContextNetTestTest : public OnlineScreenFixture {
protected:
  // Starts from an address that no reply contains, so both storing a new one and clearing the old
  // one can be seen.
  ContextNetTestTest() { record().masterServerAddress = NetAddress(0x01020304u, 999); }
  HstRecord& record() { return *app->hstRecord; }
  // Opens the page, runs the test against a server that answers with the reply, and waits
  // until the page has reported the end of the request.
  ContextNetTest* runTest(HttpTestServer& server) {
    useWebHost(server.host());
    ContextNetTest* page = open(new ContextNetTest);
    clickNext();
    EXPECT_TRUE(page->uploader) << "the first click starts the test";
    // Next comes back after a failure as well as after a success on this page, so this wait serves
    // both kinds of test.
    EXPECT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; })) << "the request never ended";
    return page;
  }
};

TEST_F(ContextNetTestTest, BuildsTheIntroductionAndAsksTheServerWithGameNameAndVersion) {
  // The second argument holds the reply back until release, which keeps the page in its waiting
  // state for the checks in between.
  HttpTestServer server(HttpTestServer::replyOf(200, "192.0.2.1:27000"), true);
  useWebHost(server.host());
  ContextNetTest* page = open(new ContextNetTest);
  EXPECT_EQ(linesOf(page->messageViewer),
            (std::vector<std::string>{text(TextId::NETTESTINTRO1), " ", text(TextId::NETTESTINTRO2),
                                      text(TextId::NETTESTINTRO3), text(TextId::NETTESTINTRO4)}));
  EXPECT_EQ(page->nextButton->caption, text(TextId::NEXT));
  EXPECT_FALSE(page->nextButton->bDisabled);

  clickNext();
  ASSERT_TRUE(page->uploader);
  EXPECT_TRUE(page->nextButton->bDisabled) << "disabled while the test runs";
  EXPECT_EQ(page->messageViewer->lines.back(), text(TextId::STARTINGDOTS));

  const std::string request = server.request();
  EXPECT_EQ(requestLine(request), "POST /qz5/nettest.php HTTP/1.1");
  // Both parts are plain fields, so their file names are empty.
  EXPECT_EQ(partsOf(bodyOf(request)),
            (std::vector<Part>{{"gameName", "", "QZ5"}, {"gameVersion", "", "3.72"}}));
  frames(3);
  EXPECT_TRUE(page->nextButton->bDisabled) << "still waiting for the reply";
  server.release();
  EXPECT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));
}

TEST_F(ContextNetTestTest, TheReplyEitherSetsTheMasterServerSilentlyOrIsShownAndClearsIt) {
  struct Case {
    std::string reply;
    uint32_t ip;
    uint16_t port;
    std::vector<std::string> shownLines;
  };
  const Case cases[] = {
      {"192.0.2.1:27000", 0xC0000201u, 27000, {}},
      {"10.0.0.255:1\r\n", 0x0A0000FFu, 1, {}},
      {"Server down for maintenance\nTry later", 0, 0, {"Server down for maintenance", "Try later"}},
      {"300.1.1.1:27000", 0, 0, {"300.1.1.1:27000"}},
      {"1.2.3.4:70000", 0, 0, {"1.2.3.4:70000"}},
      {"1.2.3.4:27000 and more", 0, 0, {"1.2.3.4:27000 and more"}},
      {"", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The previous pass has changed the address, so it is set again; otherwise a case expecting 0
    // could pass on an old zero.
    record().masterServerAddress = NetAddress(0x01020304u, 999);
    HttpTestServer server(HttpTestServer::replyOf(200, c.reply));
    ContextNetTest* page = runTest(server);
    // The success line appears even for a reply that is no address, because the request itself
    // went through. The reply's own lines stand between it and the final line.
    std::vector<std::string> expected{text(TextId::NETTESTSUCCESS)};
    expected.insert(expected.end(), c.shownLines.begin(), c.shownLines.end());
    expected.push_back(text(TextId::DONEDOT));
    EXPECT_EQ(lastLines(page->messageViewer, expected.size()), expected);
    EXPECT_EQ(record().masterServerAddress, NetAddress(c.ip, c.port));
    EXPECT_EQ(page->nextButton->caption, text(TextId::NEXT)) << "the caption stays";
    // Each pass opens a new page, so this one is closed first and does not stay in the stack below
    // it.
    page->bDone = 1;
    frame();
  }
}

TEST_F(ContextNetTestTest, AFailedTestIsShownClearsTheAddressAndStillLetsThePlayerGoOn) {
  HttpTestServer server(HttpTestServer::replyOf(404, "missing"));
  ContextNetTest* page = runTest(server);
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{"Failed with HTTP status code 404", text(TextId::CHECKCONNECTION),
                                      text(TextId::NETTESTFAIL1)}));
  // The old address must not survive a failed test, yet Next is usable so that the wizard can be
  // continued.
  EXPECT_EQ(record().masterServerAddress, NetAddress());
  EXPECT_FALSE(page->nextButton->bDisabled);
}

// The wizard speaks the player's language to the end: the uploader's failure too.
TEST_F(ContextNetTestTest, AFailedTestIsToldInThePlayersLanguage) {
  // The language is changed before the page opens, so both the page and the expected texts use
  // German.
  qov->language->setCurrentLanguage(Language::GERMAN);
  HttpTestServer server(HttpTestServer::replyOf(503, "busy"));
  ContextNetTest* page = runTest(server);
  EXPECT_EQ(lastLines(page->messageViewer, 3),
            (std::vector<std::string>{"Fehlgeschlagen mit HTTP-Statuscode 503", text(TextId::CHECKCONNECTION),
                                      text(TextId::NETTESTFAIL1)}));
  // Comparing the page with text() alone would also pass if both were in another language, so the
  // German wording is checked directly. A search by rfind from position 0 can match only at the
  // start.
  EXPECT_EQ(text(TextId::CHECKCONNECTION).rfind("Bitte ", 0), 0u) << text(TextId::CHECKCONNECTION);
}

TEST_F(ContextNetTestTest, NextAfterTheTestClosesThePageAndOpensTheNextPageOfTheWizard) {
  // The help page stands in for the next page: any registered screen class will do.
  struct Case {
    const char* nextPageClass;
    bool bOpened;
  };
  // The class name is static and shared by all pages, so the original is kept and put back at the
  // end for later tests.
  const std::string savedClass = ContextNetTest::nextPageClass;
  for (const Case& c : {Case{"ContextOnlineHelp", true}, Case{"NoSuchScreen", false}}) {
    SCOPED_TRACE(c.nextPageClass);
    ContextNetTest::nextPageClass = c.nextPageClass;
    HttpTestServer server(HttpTestServer::replyOf(200, "192.0.2.1:27000"));
    ContextNetTest* page = runTest(server);
    // The first click, inside runTest, ran the test; this one moves on to the next page.
    clickNext();
    frame();
    Context* top = root->getTopContext();
    // With a known class the finished page stays in the stack until the page above it closes, and
    // one frame then removes both. With an unknown class nothing opens, and the page is gone after
    // the first frame.
    if (c.bOpened) {
      ASSERT_NE(dynamic_cast<ContextOnlineHelp*>(top), nullptr);
      EXPECT_FALSE(top->bDone);
      ASSERT_TRUE(isStacked(page));
      EXPECT_TRUE(page->bDone) << "the first page closed itself; it leaves with the page above it";
      top->bDone = 1;
      frame();
    }
    EXPECT_FALSE(isStacked(page));
    EXPECT_EQ(root->getTopContext(), screen);
  }
  ContextNetTest::nextPageClass = savedClass;
}

TEST_F(ContextNetTestTest, HelpOpensTheHelpPageAboveTheWizard) {
  ContextNetTest* page = open(new ContextNetTest);
  // On this page the middle of the button row is Help, and using it must not start the test.
  clickAt(0.0f, kButtonY);
  frame();
  EXPECT_NE(dynamic_cast<ContextOnlineHelp*>(root->getTopContext()), nullptr);
  EXPECT_FALSE(page->bDone);
  EXPECT_EQ(page->uploader, nullptr);
}

TEST_F(ContextNetTestTest, FullScreenPlayersRunTheTestInAWindowAndGetFullScreenBack) {
  record().bFullScreen = 1;
  record().bNetWizardDone = 0;
  HttpTestServer server(HttpTestServer::replyOf(200, "192.0.2.1:27000"));
  useWebHost(server.host());
  ContextNetTest* page = open(new ContextNetTest);
  // The box follows the wizard flag: 0 gives a ticked box, and the full screen setting makes it
  // visible.
  EXPECT_TRUE(page->bRunOnDesktop) << "ticked while the wizard was never completed";
  EXPECT_FALSE(page->desktopCheckbox->bHidden);

  clickNext();
  // The page changes the record itself to 0 for the test, so it has to remember the player's
  // setting and write it back when it closes.
  EXPECT_EQ(record().bFullScreen, 0) << "the first click only switches to a window";
  EXPECT_EQ(page->uploader, nullptr);
  EXPECT_FALSE(page->nextButton->bDisabled);
  EXPECT_TRUE(page->desktopCheckbox->bHidden);
  EXPECT_FALSE(qov->pQovGraphics->bFullScreen);

  clickNext();
  ASSERT_TRUE(page->uploader) << "the second click starts the test";
  ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));
  clickCancel();
  frame();
  EXPECT_EQ(record().bFullScreen, 1) << "closing the page in any way restores full screen";
  // The test window itself stays as it is: the display layer decides whether it can go full screen.
  record().bFullScreen = 0;
  // Applies the windowed setting again, so the record and the display agree at the end of the
  // test.
  applySettings();
}

TEST_F(ContextNetTestTest, WindowedPlayersOrAnUntickedBoxStartTheTestAtOnce) {
  struct Case {
    uint8_t bFullScreen;
    uint8_t bWizardDone;
    bool bCheckboxShown;
  };
  // The first case is a player already in a window, whose box is ticked but hidden. The second
  // plays in full screen with the wizard completed, so the box is shown but not ticked. Neither
  // needs the extra click.
  for (const Case& c : {Case{0, 0, false}, Case{1, 1, true}}) {
    SCOPED_TRACE(int(c.bFullScreen));
    record().bFullScreen = c.bFullScreen;
    record().bNetWizardDone = c.bWizardDone;
    HttpTestServer server(HttpTestServer::replyOf(200, ""));
    useWebHost(server.host());
    ContextNetTest* page = open(new ContextNetTest);
    EXPECT_EQ(!page->desktopCheckbox->bHidden, c.bCheckboxShown);
    EXPECT_EQ(page->bRunOnDesktop, !c.bWizardDone);
    clickNext();
    EXPECT_TRUE(page->uploader);
    // Starting at once must leave the player's setting alone, also in the full screen case.
    EXPECT_EQ(record().bFullScreen, c.bFullScreen);
    ASSERT_TRUE(frameUntil([&] { return !page->nextButton->bDisabled; }));
    page->bDone = 1;
    frame();
  }
  record().bFullScreen = 0;
  applySettings();
}

TEST_F(ContextNetTestTest, ATakenGamePortDoesNotStopTheTest) {
  // The system's socket constants are macros here (the test server includes them).
  winsock::SOCKET holder = winsock::socket(AF_INET, SOCK_DGRAM, 0);
  // Address 0 binds the port on all interfaces, so the page finds it taken when it wants the same
  // port.
  NetAddress any(0u, ContextNetTest::PROBE_PORT);
  winsock::bind(holder, any.getSockAddr(), NetAddress::SOCKADDR_SIZE);
  HttpTestServer server(HttpTestServer::replyOf(200, "192.0.2.1:27000"));
  ContextNetTest* page = runTest(server);
  // The port is held until the request has ended and is released only then.
  winsock::closesocket(holder);
  EXPECT_EQ(record().masterServerAddress, NetAddress(0xC0000201u, 27000));
  EXPECT_EQ(page->messageViewer->lines.back(), text(TextId::DONEDOT));
}

// The parser reports success by its return value and writes the address only then. Clearing the
// address after a bad reply is the work of the page, not of the parser.
TEST(ContextNetTestParseTest, OnlyAWholeDottedAddressWithAPortIsAServerAddress) {
  struct Case {
    const char* reply;
    bool bValid;
    uint32_t ip;
    uint16_t port;
  };
  const Case cases[] = {
      {"192.0.2.1:27000", true, 0xC0000201u, 27000},
      {"  0.0.0.0:65535\n", true, 0, 65535},
      {"255.255.255.255:1", true, 0xFFFFFFFFu, 1},
      {"192.0.2.1:0", false, 0, 0},
      {"192.0.2.1:65536", false, 0, 0},
      {"256.0.0.1:80", false, 0, 0},
      {"1.2.3:80", false, 0, 0},
      {"1.2.3.4", false, 0, 0},
      {"1.2.3.4:", false, 0, 0},
      {"1.2.3.4:80x", false, 0, 0},
      {"1.2.3.4:80\nmore", false, 0, 0},
      {"-1.2.3.4:80", false, 0, 0},
      {"1. 2.3.4:80", false, 0, 0},
      {"0001.2.3.4:80", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // The preset value shows whether a refused reply touched the output: it must still be there
    // afterwards.
    NetAddress address(0x01020304u, 999);
    EXPECT_EQ(ContextNetTest::parseServerAddress(c.reply, address), c.bValid);
    EXPECT_EQ(address, c.bValid ? NetAddress(c.ip, c.port) : NetAddress(0x01020304u, 999));
  }
}

}  // namespace
