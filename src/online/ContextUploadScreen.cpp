/*
 * Drives one request from click to result for the screens derived from it. A click on Next reaches
 * startUpload, which creates the uploader, adds the parts and starts it; tickContents then polls
 * it and passes the end to a virtual handler that writes to the viewer. The uploader pointer
 * doubles as the screen's state: empty means not started, set means that Next finishes.
 */
#include "online/ContextUploadScreen.h"

#include <algorithm>
#include <cstring>

#include "engine/DiskFile.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemBack.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MessageViewer.h"
#include "frontend/ScreenHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "online/HttpUpload.h"
#include "online/WebServer.h"

// startUpload is pure virtual, so this class cannot be instantiated and is registered without a
// factory.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ContextUploadScreen, ContextMenuScreen);

ContextUploadScreen::ContextUploadScreen(int titleId, std::initializer_list<int> introIds) {
  bDeleteWhenDone = 1;
  if (application) background = application->backdrop;
  const int w = gui::screenWidth(), h = gui::screenHeight();
  screens::addTitle(this, titleId);

  messageViewer = new MessageViewer;
  // Half the viewer's full height below the middle: 20 lines with a step of 16 would give y =
  // -160. The viewer must exist before the first addText.
  messageViewer->position = Vec3(0.0f, -0.5f * float(messageViewer->maxLines) * messageViewer->lineStep, 0.0f);
  appendChild(messageViewer);
  for (int id : introIds) addText(id);

  MenuItemBack* cancel = new MenuItemBack(float(100 - w / 2), float(50 - h / 2), 0.0f, screens::text(TextId::CANCEL), "");
  cancel->setWidth(160);
  appendChild(cancel);
  nextButton = new MenuItemButton(float(w / 2 - 100), float(50 - h / 2), 0.0f, screens::text(TextId::NEXT), "");
  nextButton->setWidth(160);
  appendChild(nextButton);
}

// A running worker keeps its own reference: dropping ours never waits and never leaks.
ContextUploadScreen::~ContextUploadScreen() { uploader.reset(); }

void ContextUploadScreen::tickContents(double time, double dt) {
  ContextMenuScreen::tickContents(time, dt);
  if (uploader) {
    // poll hands out a final status once and then reads idle, so a result handler runs once per
    // request and not on every tick.
    switch (uploader->poll()) {
      case HttpUpload::STATUS_DONE: onUploadDone(); break;
      case HttpUpload::STATUS_FAILED: onUploadFailed(); break;
      default: break;
    }
  }
  tickButtons();
}

void ContextUploadScreen::onUploadDone() {
  addText(TextId::CONNECTED);
  showReplyLines();
  addText(TextId::DONEDOT);
  nextButton->caption = screens::text(TextId::FINISH);
  nextButton->bDisabled = 0;
}

// Relies on poll having filled statusText just before. Next is not touched here, so it stays as
// startUpload left it.
void ContextUploadScreen::onUploadFailed() {
  addLine(uploader->statusText);
  addText(TextId::CHECKCONNECTION);
  addText(TextId::FAILED);
}

void ContextUploadScreen::onFinish() { bDone = 1; }

void ContextUploadScreen::tickButtons() { tickNextButton(); }

void ContextUploadScreen::tickNextButton() {
  if (!nextButton->wasClicked()) return;
  // A startUpload that returns without creating an uploader is simply called again on the next
  // click; ContextNetTest uses this to change the display mode first.
  if (uploader)
    onFinish();
  else
    startUpload();
}

// The viewer keeps no line for an empty text: a space stands for the empty line.
void ContextUploadScreen::addText(int id) { addLine(id == EMPTY_LINE ? " " : screens::text(id)); }

void ContextUploadScreen::addLine(const std::string& text) { messageViewer->addMessage(text); }

void ContextUploadScreen::showReplyLines() {
  const std::vector<std::string>& lines = uploader->replyLines;
  const size_t shown = std::min(lines.size(), MAX_REPLY_LINES);
  for (size_t i = 0; i < shown; ++i) addLine(displayableLine(lines[i]));
}

HttpUpload& ContextUploadScreen::createUploader(const char* path) {
  uploader = HttpUpload::create(getWebServerHost(), path);
  return *uploader;
}

void ContextUploadScreen::addGameParts() {
  const HstRecord& record = settings();
  // The length is bounded by the array, so a text that fills it without a closing zero is not read
  // past its end. createUploader must have run before.
  uploader->addPart("gameName", "", record.gameName, uint32_t(strnlen(record.gameName, sizeof(record.gameName))));
  uploader->addPart("gameVersion", "", record.version, uint32_t(strnlen(record.version, sizeof(record.version))));
}

HstRecord& ContextUploadScreen::settings() {
  QOV_ASSERT(application && application->hstRecord);
  return *application->hstRecord;
}

std::string ContextUploadScreen::displayableLine(const std::string& line) {
  std::string shown = line.substr(0, MAX_REPLY_LINE_LENGTH);
  // The cast matters where char is signed: a byte such as 0xE9 would be negative there, count as
  // below 0x20 and be blanked.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return shown;
}

std::string ContextUploadScreen::partFileName(const std::string& path) {
  std::string name = path;
  // For example, a"b.log becomes a_b.log; the length stays the same.
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; }, '_');
  return name;
}

bool ContextUploadScreen::readDiskFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
  return DiskFile::readTail(path, maxBytes, bytes);
}

