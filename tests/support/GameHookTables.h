#pragma once
// Saves every hook table and settings static that the application's start-up fills
// (GameWiring::install) and puts them back when it goes, so a test that runs the real start-up
// leaves the later tests of its program the tables they found. emptyEntries() names every
// entry of every table that is still null.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "enemies/BossZidiSurface.h"
#include "enemies/Enemy.h"
#include "enemies/PurpleBolts.h"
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
    Enemy::spawnCollectible = spawnCollectible;
    BossZidiSurface::releaseGroup = releaseGroup;
    PurpleBolts::launch = launch;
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

  // Every table set to null. (The enemies' hooks keep their defaults: tests replace
  // them, nothing installs them.)
  static void clearAll() {
    GameController::hooks = GameController::Hooks();
    PlayerInfo::hooks = PlayerInfo::Hooks();
    MyRootObject::hooks = MyRootObject::Hooks();
    PlayField::hooks = PlayField::Hooks();
    Enemy::unlockableActive = nullptr;
  }

  // "Table[index]" or the hook's name for each null entry. A table is read as the array of
  // function pointers it is, so an entry added later is checked without being named here.
  static std::vector<std::string> emptyEntries() {
    std::vector<std::string> empty;
    scan("GameController::hooks", GameController::hooks, empty);
    scan("PlayerInfo::hooks", PlayerInfo::hooks, empty);
    scan("MyRootObject::hooks", MyRootObject::hooks, empty);
    scan("PlayField::hooks", PlayField::hooks, empty);
    const std::pair<const char*, bool> single[] = {
        {"Enemy::unlockableActive", Enemy::unlockableActive != nullptr},
        {"Enemy::spawnCollectible", Enemy::spawnCollectible != nullptr},
        {"BossZidiSurface::releaseGroup", BossZidiSurface::releaseGroup != nullptr},
        {"PurpleBolts::launch", PurpleBolts::launch != nullptr},
    };
    for (const auto& [name, bSet] : single)
      if (!bSet) empty.push_back(name);
    return empty;
  }

private:
  template <class Table>
  static void scan(const std::string& name, const Table& table, std::vector<std::string>& empty) {
    using Entry = void (*)();
    static_assert(sizeof(Table) % sizeof(Entry) == 0, "a hook table holds function pointers only");
    std::array<uintptr_t, sizeof(Table) / sizeof(Entry)> entries;
    static_assert(sizeof(entries) == sizeof(Table));
    std::memcpy(entries.data(), &table, sizeof(Table));
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == 0) empty.push_back(name + "[" + std::to_string(i) + "]");
  }

  GameController::Hooks controller = GameController::hooks;
  PlayerInfo::Hooks player = PlayerInfo::hooks;
  MyRootObject::Hooks root = MyRootObject::hooks;
  PlayField::Hooks playField = PlayField::hooks;
  bool (*unlockableActive)(int) = Enemy::unlockableActive;
  decltype(Enemy::spawnCollectible) spawnCollectible = Enemy::spawnCollectible;
  decltype(BossZidiSurface::releaseGroup) releaseGroup = BossZidiSurface::releaseGroup;
  decltype(PurpleBolts::launch) launch = PurpleBolts::launch;
  PlayerInfo::ControlSettings controls = PlayerInfo::controlSettings;
  std::string playerName = ContextNetManager::playerName;
  NetAddress masterServerAddress = ContextNetManager::masterServerAddress;
  int maxPlayers = ContextNetManager::maxPlayers;
  int searchRange = ContextNetManager::searchRange;
  std::string keyword = ContextNetManager::keyword;
  Vec3 location = ContextNetManager::location;
};
