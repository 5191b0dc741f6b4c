#pragma once
// The real engine in a folder that holds the generated archives, and the game's application
// object after its first start-up phase (the root context holds the Loader). Start-up begins
// from empty hook tables, as the program does before GameWiring::install (the one place that
// fills them); the tables are put back afterwards for the later tests of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeClassManager.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/Loader.h"
#include "support/FullEngine.h"
#include "support/GameHookTables.h"

// The archives of the Western and Central European editions.
inline constexpr std::initializer_list<const char*> kWesternArchives = {"QZ5.dat", "QZ5.dat.1250"};

// The start-up itself, for fixtures of any kind.
class ArchiveStartupRun {
public:
  // `archives`: the generated archives linked into the folder; `staticConfig`: the static
  // configuration's text (empty: the single-language English edition).
  explicit ArchiveStartupRun(std::initializer_list<const char*> archives = kWesternArchives,
                             const std::string& staticConfig = "") {
    if (!staticConfig.empty()) folder.writeStaticConfig(staticConfig);
    folder.writeUserConfig(kWindowedGraphicsText);
    for (const char* archive : archives)
      std::filesystem::create_symlink(std::filesystem::path(QZ5_BINARY_DIR) / "bin" / archive,
                                      std::filesystem::path(folder.path()) / archive);
    full = std::make_unique<FullEngine>(folder);
    GameHookTables::clearAll();
    app = std::make_unique<GameApplication>();
    Loader::stepCounter = 0;
    // The class numbering runs once per program; each start-up starts it afresh.
    RuntimeClassManager::getInstance()->classArray.clear();
    app->initPreLoader();
    root = app->contextManager;
    loader = static_cast<Loader*>(root->getTopContext());
  }
  ~ArchiveStartupRun() {
    app.reset();
    full.reset();
  }
  ArchiveStartupRun(const ArchiveStartupRun&) = delete;
  ArchiveStartupRun& operator=(const ArchiveStartupRun&) = delete;

  // One loader-paced frame: a sixtieth of a second, then the root's tick.
  void tick() {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += 1.0 / 60.0;
    root->frameTick(0.0, 0.0);
  }
  // Every step of the Loader, which ends in the second start-up phase; false when it did not end.
  bool runLoader() {
    for (int i = 0; i < Loader::STEP_COUNT && !loader->bDone; ++i) tick();
    return loader->bDone;
  }
  void loadEverything() { ASSERT_TRUE(runLoader()); }
  // The root's screens, bottom to top.
  std::vector<Context*> screens() {
    std::vector<Context*> stack;
    for (BasicLink* node = root->firstChild; node; node = node->next) stack.push_back(static_cast<Context*>(node));
    return stack;
  }

  FullEngineFolder folder;
  std::unique_ptr<FullEngine> full;
  GameHookTables savedHooks;
  std::unique_ptr<GameApplication> app;
  ContextManager* root = nullptr;
  Loader* loader = nullptr;
};

class ArchiveStartup : public ::testing::Test, public ArchiveStartupRun {};
