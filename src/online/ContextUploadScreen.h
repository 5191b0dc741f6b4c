#pragma once
// Base of the screens that send one request to the game's web server and show how it went: a
// title, a message viewer with the screen's introduction, a Cancel button and a Next button.
// The first click on Next starts the screen's request (startUpload); every tick the uploader is
// polled and its end reported in the viewer (onUploadDone, onUploadFailed); a click on Next
// once the uploader exists closes the screen (onFinish).
//
// The screen and a running worker share the uploader, so a screen may be closed at any time:
// the request then finishes on its own and the worker frees the uploader.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ContextMenuScreen.h"

class HstRecord;
class HttpUpload;
class MenuItemButton;
class MessageViewer;

class ContextUploadScreen : public ContextMenuScreen {
  QOV_DECLARE_CLASS(ContextUploadScreen)
public:
  // A line without text (shown as a single space).
  static constexpr int EMPTY_LINE = -1;
  // Reply lines shown at most, and characters shown of each.
  static constexpr size_t MAX_REPLY_LINES = 40;
  static constexpr size_t MAX_REPLY_LINE_LENGTH = 160;

  ~ContextUploadScreen() override;

  // Ticks the children, reports the uploader's end, then handles the buttons.
  void tickContents(double time, double dt) override;

  // A server text as the viewer may show it: control characters become spaces, and the line
  // is cut after MAX_REPLY_LINE_LENGTH characters.
  static std::string displayableLine(const std::string& line);
  // A file path as a part's file name: quotes and line breaks, which would end the part's
  // header line early, become '_'.
  static std::string partFileName(const std::string& path);
  // The disk file's last maxBytes (the whole file when it is no longer); false when there is no
  // regular file of that name. Any length is read without ending the game.
  static bool readDiskFile(const std::string& path, std::vector<uint8_t>& bytes,
                           uint64_t maxBytes = MAX_PART_BYTES);
  // The most a part of an upload holds: the end of a longer log, and no file that is longer.
  static constexpr uint64_t MAX_PART_BYTES = 4u << 20;

  MessageViewer* messageViewer = nullptr;
  std::shared_ptr<HttpUpload> uploader;
  MenuItemButton* nextButton = nullptr;

protected:
  // Title, the viewer with the introduction lines (text ids or EMPTY_LINE), Cancel and Next.
  ContextUploadScreen(int titleId, std::initializer_list<int> introIds);

  // The first click on Next.
  virtual void startUpload() = 0;
  // "CONNECTED", the reply lines, "DONEDOT"; Next captioned "FINISH" and enabled.
  virtual void onUploadDone();
  // The uploader's message, "CHECKCONNECTION", "Failed."; Next stays disabled.
  virtual void onUploadFailed();
  // A click on Next once the uploader exists: the screen is done.
  virtual void onFinish();
  // The screen's buttons, after the uploader was polled; the default handles Next.
  virtual void tickButtons();
  void tickNextButton();

  void addText(int id);
  void addLine(const std::string& text);
  void showReplyLines();
  HttpUpload& createUploader(const char* path);
  // The parts "gameName" and "gameVersion": the settings record's texts up to their first zero.
  void addGameParts();
  static HstRecord& settings();
};
