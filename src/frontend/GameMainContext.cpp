/*
 * Registers the menu as a class derived from ContextMain and overrides its start action to open a
 * new screen.
 */
#include "frontend/GameMainContext.h"

#include "frontend/ContextStartGame.h"
#include "frontend/ScreenHelpers.h"

QOV_IMPLEMENT_HASHED_CLASS(GameMainContext, ContextMain);

GameMainContext::GameMainContext() = default;

GameMainContext::~GameMainContext() = default;

void GameMainContext::openGameStart() { screens::open(this, new ContextStartGame); }
