/*
 * Sets the global pointer on construction and adds the main menu to the context manager on
 * request.
 */
#include "frontend/GameApplication.h"

#include "frontend/ContextManager.h"
#include "frontend/GameMainContext.h"
#include "game/ContextNetManager.h"

GameApplication* application = nullptr;

GameApplication::GameApplication() { application = this; }

GameApplication::~GameApplication() {
  // Runs before ~Global, so the context manager and the records still exist while this screen is
  // destroyed.
  delete activeNetManager;
  activeNetManager = nullptr;
}

void GameApplication::createMainContext() { contextManager->addContext(new GameMainContext); }
