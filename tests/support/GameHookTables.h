#pragma once
// Saves every hook table and settings static that the application's start-up fills
// (GameWiring::install) and puts them back when it goes, so a test that runs the real start-up
// leaves the later tests of its program the tables they found.
#include <string>

#include "enemies/Enemy.h"
#include "game/ContextNetManager.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "weapons/PlayField.h"

class GameHookTables {
public:
  GameHookTables() = default;
  ~GameHookTables() {
    GameController::hooks = controller;
    PlayerInfo::hooks = player;
    MyRootObject::hooks = root;
    PlayField::hooks = playField;
    Enemy::unlockableActive = unlockableActive;
    PlayerInfo::controlSettings = controls;
    ContextNetManager::playerName = playerName;
    ContextNetManager::masterServerAddress = masterServerAddress;
    ContextNetManager::maxPlayers = maxPlayers;
    ContextNetManager::searchRange = searchRange;
    ContextNetManager::keyword = keyword;
    ContextNetManager::location = location;
  }
  GameHookTables(const GameHookTables&) = delete;
  GameHookTables& operator=(const GameHookTables&) = delete;

private:
  GameController::Hooks controller = GameController::hooks;
  PlayerInfo::Hooks player = PlayerInfo::hooks;
  MyRootObject::Hooks root = MyRootObject::hooks;
  PlayField::Hooks playField = PlayField::hooks;
  bool (*unlockableActive)(int) = Enemy::unlockableActive;
  PlayerInfo::ControlSettings controls = PlayerInfo::controlSettings;
  std::string playerName = ContextNetManager::playerName;
  NetAddress masterServerAddress = ContextNetManager::masterServerAddress;
  int maxPlayers = ContextNetManager::maxPlayers;
  int searchRange = ContextNetManager::searchRange;
  std::string keyword = ContextNetManager::keyword;
  Vec3 location = ContextNetManager::location;
};
