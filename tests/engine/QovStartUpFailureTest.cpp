// A service that fails while the full engine is being built: whatever was made is shut down in
// order, nothing that lives inside another object is freed on the way, and a new start works.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "platform/d3d8/D3D8Display.h"
#include "support/EditionConfig.h"
#include "support/FullEngine.h"

namespace {

bool logHas(const std::vector<std::string>& log, const std::string& message) {
  return std::find(log.begin(), log.end(), message) != log.end();
}

}  // namespace

// The static configuration is read last, after the pointer dispatcher, the device and the audio
// exist: its absence throws (the fatal-error test hook) out of a constructor half done.
TEST(QovStartUpFailureTest, ThrowAfterThePointerDispatcherShutsDownWhatStarted) {
  FullEngineFolder folder;
  std::filesystem::remove(folder.path() + "/" + kGameShortNameText + ".cfg.static");
  ErrorManager::setThrowForTests(true);
  HWND window = D3D8Display::createTestWindow(64, 48);
  std::string message;
  try {
    new Qov(nullptr, window);
    ADD_FAILURE() << "the engine started without its static configuration";
  } catch (const FatalError& error) {
    message = error.what();
  }
  EXPECT_NE(message.find("QZ5.cfg.static' does not exist."), std::string::npos) << message;
  EXPECT_EQ(qov, nullptr) << "nothing may reach the engine that was never made";
  const std::vector<std::string> log = folder.logMessages();
  const std::string firstLine = message.substr(0, message.find('\n'));
  EXPECT_TRUE(logHas(log, "Qov::Qov(): ERROR: Start-up failed: " + firstLine)) << folder.logText();
  EXPECT_TRUE(logHas(log, "Qov::~Qov(): 8...")) << "the pointer dispatcher is deleted by its service";
  EXPECT_TRUE(logHas(log, "Qov::~Qov(): Done. Clean exit.")) << folder.logText();
  EXPECT_TRUE(std::filesystem::exists(folder.userConfigPath())) << "the configuration is saved as at any close";

  // Device, audio and registries were all given back: the same process starts the engine again.
  folder.writeStaticConfig(singleLanguageEditionConfig());
  Qov* again = new Qov(nullptr, window);
  EXPECT_EQ(qov, again);
  EXPECT_EQ(folder.logMessages().back(), "Qov::Qov(): Started.");
  delete again;
  D3D8Display::destroyTestWindow(window);
  ErrorManager::setThrowForTests(false);
}

// Out of memory, as a start that failed for lack of it is taken down: every line of the log is
// lost, and the shutdown still takes each step (the configuration saved, the device and the audio
// given back, so that the engine starts again).
TEST(QovStartUpFailureTest, ShutdownWhoseLogFindsNoMemoryRunsToItsEnd) {
  FullEngineFolder folder;
  FullEngine full(folder);
  std::filesystem::remove(folder.userConfigPath());
  full.engine->logger->clock = []() -> uint32_t { throw std::bad_alloc(); };
  full.shutdown();
  EXPECT_EQ(qov, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder.userConfigPath())) << "the configuration is saved as at any close";
  EXPECT_EQ(folder.logMessages().back(), "Qov::Qov(): Started.") << "not a line after it";
  full.start();
  EXPECT_EQ(qov, full.engine);
  EXPECT_EQ(folder.logMessages().back(), "Qov::Qov(): Started.");
}
