#pragma once
// The real engine with every service, headless: a folder that is both the current directory
// (log, static configuration) and the data folder ("U3_APP_DATA_PATH"), a hidden test window,
// and the fatal-error test hook. Run with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/d3d8.h"
#include "support/EditionConfig.h"
#include "support/TestEngine.h"

// A windowed 800 x 600 display, so no test changes the desktop mode.
inline const char* const kWindowedGraphicsText =
    "[QovGraphics]\r\nbFullScreen=No\r\nscreenWidth=800\r\nscreenHeight=600\r\n";

class FullEngineFolder {
public:
  // `folder` empty: a new temporary folder, removed afterwards; else that existing folder, kept.
  explicit FullEngineFolder(const std::string& folder = "")
      : temp_(folder.empty() ? std::make_unique<TempFolder>() : nullptr),
        path_(folder.empty() ? temp_->path() : folder),
        dataPath_("U3_APP_DATA_PATH", path_),
        currentDirectory_(path_) {
    writeStaticConfig(singleLanguageEditionConfig());
  }

  const std::string& path() const { return path_; }
  std::string dataFolder() const { return path_ + "/3.72/"; }
  std::string userConfigPath() const { return dataFolder() + kGameShortNameText + ".cfg"; }
  std::string logText() const { return readWholeFile(path_ + "/" + kGameShortNameText + ".log"); }

  void writeStaticConfig(const std::string& text) const {
    std::ofstream(path_ + "/" + kGameShortNameText + ".cfg.static", std::ios::binary) << text;
  }
  void writeUserConfig(const std::string& text) const {
    std::filesystem::create_directories(dataFolder());
    std::ofstream(userConfigPath(), std::ios::binary) << text;
  }

  // The log's messages, one per line, without the time prefix and the line ending.
  std::vector<std::string> logMessages() const {
    std::vector<std::string> messages;
    std::string text = logText();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t tab = line.find('\t');
      messages.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
      start = end + 1;
    }
    return messages;
  }

private:
  std::unique_ptr<TempFolder> temp_;
  std::string path_;
  ScopedEnvironment dataPath_;
  ScopedCurrentDirectory currentDirectory_;
};

// Creates the engine on a hidden window; deletes it (the full shutdown) unless the test did.
class FullEngine {
public:
  explicit FullEngine(const FullEngineFolder& folder) : folder(folder) {
    ErrorManager::setThrowForTests(true);
    window = D3D8Display::createTestWindow(64, 48);
    start();
  }
  ~FullEngine() {
    shutdown();
    IDirect3DDevice8::forceDeviceLost(false);
    D3D8Display::destroyTestWindow(window);
    ErrorManager::setThrowForTests(false);
  }
  FullEngine(const FullEngine&) = delete;
  FullEngine& operator=(const FullEngine&) = delete;

  void start() { engine = new Qov(nullptr, window); }
  void shutdown() {
    delete engine;
    engine = nullptr;
  }

  const FullEngineFolder& folder;
  HWND window = nullptr;
  Qov* engine = nullptr;
};
