#pragma once
// The game's application object: the front end's Global with the main menu as the first screen
// and the active game set-up screen. One instance, reached through `application`.
#include "frontend/Global.h"

class ContextNetManager;

class GameApplication : public Global {
public:
  // Sets `application` to this object.
  GameApplication();
  // Deletes a still registered game set-up screen; clears `application`.
  ~GameApplication() override;

  void createMainContext() override;

  // Stored by the screen that opens the game set-up, cleared by its destructor.
  ContextNetManager* activeNetManager = nullptr;
};

extern GameApplication* application;
