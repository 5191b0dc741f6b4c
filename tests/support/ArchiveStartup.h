#pragma once
// The real engine in a folder that holds the generated archives, and the game's application
// object after its first start-up phase (the root context holds the Loader). The hook tables
// that start-up fills are put back afterwards for the later tests of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeClassManager.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/Loader.h"
#include "support/FullEngine.h"
#include "support/GameHookTables.h"

class ArchiveStartup : public ::testing::Test {
protected:
  ArchiveStartup() {
    folder.writeUserConfig(kWindowedGraphicsText);
    for (const char* archive : {"QZ5.dat", "QZ5.dat.1250"})
      std::filesystem::create_symlink(std::filesystem::path(QZ5_BINARY_DIR) / "bin" / archive,
                                      std::filesystem::path(folder.path()) / archive);
    full = std::make_unique<FullEngine>(folder);
    // Start-up begins from empty tables, so whatever is set afterwards start-up set. (The hooks
    // that static initialisers fill stay, as in the real program.)
    GameController::hooks = GameController::Hooks();
    PlayerInfo::hooks = PlayerInfo::Hooks();
    PlayField::hooks = PlayField::Hooks();
    Enemy::unlockableActive = nullptr;
    MyRootObject::hooks.loadSavegame = nullptr;
    app = std::make_unique<GameApplication>();
    Loader::stepCounter = 0;
    // The class numbering runs once per program; each test starts it afresh.
    RuntimeClassManager::getInstance()->classArray.clear();
    app->initPreLoader();
    root = app->contextManager;
    loader = static_cast<Loader*>(root->getTopContext());
  }
  ~ArchiveStartup() override {
    app.reset();
    full.reset();
  }

  // One loader-paced frame: a sixtieth of a second, then the root's tick.
  void tick() {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += 1.0 / 60.0;
    root->frameTick(0.0, 0.0);
  }
  // Every step of the Loader, which ends in the second start-up phase.
  void loadEverything() {
    for (int i = 0; i < Loader::STEP_COUNT && !loader->bDone; ++i) tick();
    ASSERT_TRUE(loader->bDone);
  }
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
