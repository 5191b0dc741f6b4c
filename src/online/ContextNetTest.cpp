/*
 * Uses one small upload as a connection check and stores the address it learns in the settings
 * record. startUpload may first switch to a window and wait for another click; it then probes the
 * port, builds the request and starts the worker. The base screen's polling ends in onUploadDone
 * or onUploadFailed, and both let the player go on. The display mode found at construction is put
 * back on leaving.
 */
#include "online/ContextNetTest.h"

#include "engine/Qov.h"
#include "frontend/Global.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemCheckbox.h"
#include "frontend/ScreenHelpers.h"
#include "language/TextKeys.h"
#include "net/NetAddress.h"
#include "online/ContextOnlineHelp.h"
#include "online/HttpUpload.h"
#include "platform/socket/WinSock.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextNetTest, ContextUploadScreen);

std::string ContextNetTest::nextPageClass = "ContextFpsTest";

ContextNetTest::ContextNetTest()
    : ContextUploadScreen(TextId::NETWORKWIZARD, {TextId::NETTESTINTRO1, EMPTY_LINE, TextId::NETTESTINTRO2,
                                                  TextId::NETTESTINTRO3, TextId::NETTESTINTRO4}) {
  const HstRecord& record = settings();
  bSavedFullScreen = record.bFullScreen;
  // The box starts ticked as long as the settings do not mark the wizard as done; the checkbox
  // gets a pointer to this member.
  bRunOnDesktop = record.bNetWizardDone == 0;
  const int w = gui::screenWidth(), h = gui::screenHeight();
  helpButton = new MenuItemButton(0.0f, float(50 - h / 2), 0.0f, screens::text(TextId::HELP), "");
  helpButton->setWidth(160);
  appendChild(helpButton);
  desktopCheckbox = new MenuItemCheckbox(float(w / 2 - 100), float(100 - h / 2), 0.0f,
                                         screens::text(TextId::RUNTESTONDESKTOP),
                                         screens::text(TextId::RUNTESTONDESKTOPHINT), &bRunOnDesktop);
  appendChild(desktopCheckbox);
  if (!record.bFullScreen) desktopCheckbox->bDisabled = desktopCheckbox->bHidden = 1;
}

ContextNetTest::~ContextNetTest() {
  uploader.reset();
  restoreDisplayMode();
}

void ContextNetTest::restoreDisplayMode() {
  // The destructor comes here too, and settings() would assert without an application or a record.
  if (!application || !application->hstRecord) return;
  application->hstRecord->bFullScreen = bSavedFullScreen;
  applySettings();
}

void ContextNetTest::tickButtons() {
  tickNextButton();
  if (helpButton->wasClicked()) screens::open(this, new ContextOnlineHelp);
}

void ContextNetTest::startUpload() {
  desktopCheckbox->bDisabled = desktopCheckbox->bHidden = 1;
  HstRecord& record = settings();
  // This click only changes the display mode. No uploader exists yet, so tickNextButton calls
  // startUpload again on the next click, which finds bFullScreen at 0 and goes on to the request.
  if (bRunOnDesktop && record.bFullScreen) {
    record.bFullScreen = 0;
    applySettings();
    return;
  }
  // Once createUploader has run, a click on Next would mean onFinish, so the button is locked
  // until a result arrives.
  nextButton->bDisabled = 1;
  addText(TextId::STARTINGDOTS);
  probeUdpPort();
  createUploader("/qz5/nettest.php");
  addGameParts();
  uploader->start();
}

void ContextNetTest::onUploadDone() {
  addText(TextId::NETTESTSUCCESS);
  HstRecord& record = settings();
  if (!parseServerAddress(uploader->reply, record.masterServerAddress)) {
    showReplyLines();
    clearServerAddress();
  }
  addText(TextId::DONEDOT);
  nextButton->bDisabled = 0;
}

// Unlike the base version this enables Next, so a failed test does not block the way to the
// following page.
void ContextNetTest::onUploadFailed() {
  addLine(uploader->statusText);
  addText(TextId::CHECKCONNECTION);
  addText(TextId::NETTESTFAIL1);
  clearServerAddress();
  nextButton->bDisabled = 0;
}

void ContextNetTest::onFinish() {
  bDone = 1;
  restoreDisplayMode();
  if (Context* next = screens::createByName(nextPageClass.c_str())) screens::open(this, next);
}

void ContextNetTest::clearServerAddress() { settings().masterServerAddress = NetAddress(0u, 0); }

// The four parts are shifted in from the left: 1, 2, 3 and 4 give 0x01020304. The address is
// written only after the last check, so it keeps its value on false, as getConfiguredMasterServer
// promises its callers.
bool ContextNetTest::parseServerAddress(const std::string& reply, NetAddress& address) {
  const char* const space = " \t\r\n";
  const size_t first = reply.find_first_not_of(space);
  if (first == std::string::npos) return false;
  const std::string text = reply.substr(first, reply.find_last_not_of(space) - first + 1);
  size_t at = 0;
  // Plain decimal digits only: no sign, no spaces, at most maxDigits of them.
  auto number = [&](size_t maxDigits, uint32_t& value) {
    size_t digits = 0;
    value = 0;
    // The digit limit also rules out overflow. In "1234" it stops after 123, and the separator
    // check then meets the 4 and rejects the text.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < maxDigits) {
      value = value * 10 + uint32_t(text[at++] - '0');
      ++digits;
    }
    return digits > 0;
  };
  auto separator = [&](char c) { return at < text.size() && text[at++] == c; };
  uint32_t ip = 0, part = 0, port = 0;
  for (int i = 0; i < 4; ++i) {
    if ((i > 0 && !separator('.')) || !number(3, part) || part > 255) return false;
    ip = ip << 8 | part;
  }
  if (!separator(':') || !number(5, port) || port < 1 || port > 65535 || at != text.size()) return false;
  address = NetAddress(ip, uint16_t(port));
  return true;
}

void ContextNetTest::probeUdpPort() {
  using namespace winsock;
  SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
  if (probe == INVALID_SOCKET) return;
  const int allowBroadcasting = 1;
  setsockopt(probe, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&allowBroadcasting), sizeof(int));
  NetAddress any(0u, PROBE_PORT);
  bind(probe, any.getSockAddr(), NetAddress::SOCKADDR_SIZE);
  closesocket(probe);
}
