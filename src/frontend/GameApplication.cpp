#include "frontend/GameApplication.h"

#include "frontend/ContextManager.h"

GameApplication::GameApplication() = default;

GameApplication::~GameApplication() {
  delete contextManager;
  contextManager = nullptr;
}
