#pragma once
// The widget fixture with the application object (settings record and profile list in the
// fixture's data folder) for the screens that talk to the game's web server. The web server
// host is pointed at a test server through "QZ5_WEB_HOST"; input is real: the screens' buttons
// are clicked with the mouse at their places on the 800 x 600 screen.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MessageViewer.h"
#include "frontend/ProfileManager.h"
#include "support/TestEngine.h"
#include "support/WidgetFixture.h"

class OnlineScreenFixture : public WidgetFixture {
protected:
  // Button places: Cancel, Next, the middle button (help or wizard), the checkbox.
  static constexpr float kCancelX = -300.0f, kNextX = 300.0f, kButtonY = -250.0f;
  static constexpr float kCheckboxX = 300.0f, kCheckboxY = -200.0f;

  OnlineScreenFixture() {
    app = std::make_unique<GameApplication>();
    // Windowed unless a test says otherwise: applying the settings then keeps the test window.
    app->hstRecord->bFullScreen = 0;
    beepSound = addSound("messageBeep");
    beepSound->lastPlayTime = kNotPlayed;
  }
  ~OnlineScreenFixture() override {
    for (Context* top = root->getTopContext(); top && top != screen; top = root->getTopContext()) {
      root->removeChild(top);
      delete top;
    }
    app.reset();
  }

  void useWebHost(const std::string& host) { webHost.emplace("QZ5_WEB_HOST", host); }

  template <class S>
  S* open(S* page) {
    root->addContext(page);
    frame();
    return page;
  }
  void clickAt(float x, float y) {
    pointAt(x, y);
    click();
  }
  void clickNext() { clickAt(kNextX, kButtonY); }
  void clickCancel() { clickAt(kCancelX, kButtonY); }

  // Runs frames until the condition holds (at most 20 s); false when it never did.
  template <class Condition>
  bool frameUntil(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      frame();
      if (condition()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  // The screen is still on the root context's stack (compares addresses only).
  bool isStacked(const Context* page) const {
    for (BasicLink* node = root->firstChild; node; node = node->next)
      if (node == page) return true;
    return false;
  }

  static std::vector<std::string> linesOf(const MessageViewer* viewer) {
    return std::vector<std::string>(viewer->lines.begin(), viewer->lines.end());
  }
  // The last n lines of the viewer (all when it holds fewer).
  static std::vector<std::string> lastLines(const MessageViewer* viewer, size_t n) {
    std::vector<std::string> all = linesOf(viewer);
    if (all.size() > n) all.erase(all.begin(), all.end() - std::ptrdiff_t(n));
    return all;
  }
  static std::string text(int id) { return qov->language->get(id); }

  static std::string bodyOf(const std::string& request) {
    size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? "" : request.substr(end + 4);
  }
  static std::string requestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

  // One multipart part of a request body: its name, file name (empty when none) and data.
  struct Part {
    std::string name;
    std::string fileName;
    std::string data;
    bool operator==(const Part&) const = default;
  };
  // Reads the parts back from a body made of the game's delimiter; an ill-formed body gives a
  // part named "<malformed>".
  static std::vector<Part> partsOf(const std::string& body) {
    const std::string delimiter = "\r\n" + std::string(29, '-') + "7d33992b80330";
    std::vector<Part> parts;
    size_t at = 0;
    for (;;) {
      if (body.compare(at, delimiter.size(), delimiter) != 0) return {{"<malformed>", "", body.substr(at)}};
      at += delimiter.size();
      if (body.compare(at, 4, "--\r\n") == 0 && at + 4 == body.size()) return parts;
      const std::string head = "\r\nContent-Disposition: form-data; name=\"";
      if (body.compare(at, head.size(), head) != 0) return {{"<malformed>", "", body.substr(at)}};
      at += head.size();
      size_t headerEnd = body.find("\r\n\r\n", at);
      size_t next = body.find(delimiter, headerEnd);
      if (headerEnd == std::string::npos || next == std::string::npos) return {{"<malformed>", "", body.substr(at)}};
      std::string header = body.substr(at, headerEnd - at);
      Part part;
      part.name = header.substr(0, header.find('"'));
      const std::string fileTag = "\"; filename=\"";
      size_t file = header.find(fileTag);
      if (file != std::string::npos) {
        size_t close = header.find("\"\r\nContent-Type: application/octet-stream", file + fileTag.size());
        if (close == std::string::npos) return {{"<malformed>", "", header}};
        part.fileName = header.substr(file + fileTag.size(), close - file - fileTag.size());
      } else if (header != part.name + "\"") {
        return {{"<malformed>", "", header}};
      }
      part.data = body.substr(headerEnd + 4, next - headerEnd - 4);
      parts.push_back(part);
      at = next;
    }
  }

  std::unique_ptr<GameApplication> app;
  Sound* beepSound = nullptr;
  std::optional<ScopedEnvironment> webHost;
};
