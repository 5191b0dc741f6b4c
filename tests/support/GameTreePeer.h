#pragma once
// One role's copy of a hand-built game tree, under the same UIDs on every role: the root
// (UID 1), the player list, a bare game controller with its layers in drawing order, and
// player records. New objects of the role are numbered from FIRST_FREE_UID.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Qov.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

struct GameTreePeer {
  static constexpr int32_t FIRST_FREE_UID = 100;

  NetRole* role = nullptr;
  MyRootObject* root = nullptr;
  GameController* gc = nullptr;
  std::vector<PlayerInfo*> players;

  // Builds the tree on `role` (which is left active) with `playerCount` records; setUpPlayer
  // fills in each record, its playerID already set, before it is registered.
  void build(int playerCount, const std::function<void(PlayerInfo&)>& setUpPlayer = {}) {
    THEROLE = role;
    root = new MyRootObject();
    role->registerObject(root, 1);
    int32_t uid = 2;
    root->playerInfoList = new QovBase();
    role->registerObject(root->playerInfoList, uid++);
    root->appendChild(root->playerInfoList);
    gc = new GameController();
    role->registerObject(gc, uid++);
    root->gameController = gc;
    root->appendChild(gc);
    for (QovBase* GameController::*layer : GameController::drawingOrder) {
      auto* node = new QovBase();
      role->registerObject(node, uid++);
      gc->appendChild(node);
      gc->*layer = node;
    }
    for (int i = 0; i < playerCount; i++) {
      auto* player = new PlayerInfo();
      player->playerID = i;
      if (setUpPlayer) setUpPlayer(*player);
      role->registerObject(player, uid++);
      root->playerInfoList->appendChild(player);
      players.push_back(player);
    }
    role->outgoingPacket.clear();
    role->nextObjectUID = FIRST_FREE_UID;
  }
};
