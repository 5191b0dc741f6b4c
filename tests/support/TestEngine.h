#pragma once
// Test helpers: a fresh temporary folder, environment variables restored on scope exit, and a
// bare engine with a log, the fatal-error test hook and an empty user configuration.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"

// A new, empty folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz5test.XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Sets (or, with no value, unsets) an environment variable and restores it afterwards.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedEnvironment() { apply(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  void apply(const std::optional<std::string>& value) {
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};

// Makes a folder the current directory and returns to the previous one afterwards.
class ScopedCurrentDirectory {
public:
  explicit ScopedCurrentDirectory(const std::string& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedCurrentDirectory() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
  std::filesystem::path previous_;
};

inline std::string readWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A bare engine in a temporary data folder (also the current directory, where the log goes):
// Logger, ErrorManager with FatalError thrown instead of exiting, an empty user configuration.
class TestEngine {
public:
  TestEngine()
      : dataPath_("U3_APP_DATA_PATH", folder_.path()), currentDirectory_(folder_.path()) {
    ErrorManager::setThrowForTests(true);
    engine = new Qov(Qov::Bare{});
    engine->logger = new Logger();
    engine->errorManager = new ErrorManager();
    engine->config = new MemoryIniFile(std::string(kGameShortNameText) + ".cfg");
  }
  ~TestEngine() {
    delete engine->config;
    engine->config = nullptr;
    delete engine->errorManager;
    engine->errorManager = nullptr;
    delete engine->logger;
    engine->logger = nullptr;
    delete engine;
    ErrorManager::setThrowForTests(false);
  }
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  // The temporary data folder ("U3_APP_DATA_PATH"); user files go to its "3.72" sub-folder.
  const std::string& folder() const { return folder_.path(); }
  std::string dataFolder() const { return folder_.path() + "/3.72/"; }
  std::string logText() const { return readWholeFile(folder_ / (std::string(kGameShortNameText) + ".log")); }

  Qov* engine = nullptr;

private:
  TempFolder folder_;
  ScopedEnvironment dataPath_;
  ScopedCurrentDirectory currentDirectory_;
};
