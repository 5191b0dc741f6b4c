#pragma once
// The cut-scene fixture's headless engine (device, audio, input, sprites) with one game on two
// roles in one process: a server and a client, each with its root (UID 1), player list, a
// bare game controller with its eight layers and `players` player records, all under the same
// UIDs. Commands reach the client through deliver(); step() ticks the server's enemy layer,
// delivers, then ticks the client's, with the fixture's screen as the current context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/CutsceneFixture.h"
#include "engine/RuntimeClassManager.h"
#include "game/GameController.h"
#include "game/GameObject.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "support/GameTreePeer.h"
#include "support/NetFixture.h"

class PlayPeers : public CutsceneFixture {
protected:
  using Peer = GameTreePeer;
  static constexpr int32_t FIRST_FREE_UID = GameTreePeer::FIRST_FREE_UID;

  explicit PlayPeers(int players = 1, int gameType = NetRole::GAME_LOCAL) {
    if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
    if (!qov->network) {
      qov->network = new QovNetwork();
      ownsNetwork = true;
    }
    static const Sheet sheets[] = {
        {"present", 2, 16, 16},    {"rocket", 1, 16, 8},  {"smoke", 5, 8, 8},       {"explosion", 4, 8, 8},
        {"ring", 4, 32, 8},        {"energyPull2", 1, 32, 8}, {"debugCircle", 1, 8, 8},
    };
    for (const Sheet& s : sheets) addTexture(s.name, makeGlyphTexture(s.frames, s.width, s.height));
    for (const char* name : {"sleighBells", "rocketSound", "explosionMedium"}) {
      Sound* sound = addSound(name);
      sound->lastPlayTime = kNotPlayed;
    }
    client.role = new NetRole(gameType, "QZ5", 3.72, "c", 0.05, false);
    client.role->hostUID = 7;
    server.role = new NetRole(gameType, "QZ5", 3.72, "s", 0.05, true);
    server.role->hostUID = 1;
    const auto named = [](PlayerInfo& player) {
      player.hostUID = player.playerID == 0 ? 1 : 7;
      player.name = "player" + std::to_string(player.playerID);
    };
    server.build(players, named);
    client.build(players, named);
    THEROLE = server.role;
  }
  ~PlayPeers() override {
    THEROLE = client.role;
    delete client.role;
    THEROLE = server.role;
    delete server.role;
    THEROLE = nullptr;
    if (ownsNetwork) {
      delete qov->network;
      qov->network = nullptr;
    }
  }

  void as(NetRole* role, const std::function<void()>& fn) {
    NetRole* previous = THEROLE;
    THEROLE = role;
    fn();
    THEROLE = previous;
  }
  void onServer(const std::function<void()>& fn) { as(server.role, fn); }
  void onClient(const std::function<void()>& fn) { as(client.role, fn); }

  void deliver() {
    std::unique_ptr<Packet> p(readerOf(contentOf(server.role->outgoingPacket)));
    server.role->outgoingPacket.clear();
    onClient([&] { client.role->processPacket(p.get()); });
    EXPECT_FALSE(p->hasError()) << "the client refused the server's commands";
  }

  // One frame of dt: the server's enemy layer, the commands, the client's enemy layer.
  // Visibility is judged against the fixture's screen, as play judges it against the scene.
  void step(double dt) {
    time += dt;
    Context* previous = qov->currentContext;
    qov->currentContext = screen;
    onServer([&] { server.gc->layerEnemies->tick(time, dt); });
    deliver();
    onClient([&] { client.gc->layerEnemies->tick(time, dt); });
    qov->currentContext = previous;
  }

  template <class T>
  T* clientCopy(T* serverObject) {
    return serverObject ? static_cast<T*>(client.role->findObject(serverObject->objectUID)) : nullptr;
  }

  // Made, registered and set up on the server (`setUp` runs its construct call), replicated,
  // and put into the enemy layer; the server's object is returned.
  template <class T>
  T* spawn(const std::function<void(T*)>& setUp) {
    T* object = nullptr;
    onServer([&] {
      object = new T();
      server.role->registerObject(object, 0);
      setUp(object);
      object->rpc_netPostReplicate();
      object->rpc_netPostSpawn();
      server.gc->layerEnemies->rpc_addChild(object);
    });
    deliver();
    return object;
  }

  // A game object registered on both peers whose owner is player `index` (a player's shot).
  GameObject* shotOf(int index) {
    GameObject* made = nullptr;
    for (Peer* peer : {&server, &client})
      as(peer->role, [&] {
        // Shared code, as a replicated call runs it: the server sends no spawn of its own.
        const bool onServer = peer->role->bExecutesOnServer, onClient = peer->role->bExecutesOnClient;
        peer->role->bExecutesOnServer = peer->role->bExecutesOnClient = true;
        auto* shot = new GameObject();
        peer->role->registerObject(shot, 0);
        peer->role->bExecutesOnServer = onServer;
        peer->role->bExecutesOnClient = onClient;
        peer->gc->layerPlayerShots->appendChild(shot);
        shot->owner.set(peer->players[static_cast<size_t>(index)]);
        if (peer == &server) made = shot;
      });
    return made;
  }

  static int countChildren(QovBase* node) { return node ? static_cast<int>(node->countChildren()) : 0; }
  Sound* sound(const std::string& name) { return static_cast<Sound*>(qov->resourceManager->find(name, true)); }

  Peer server;
  Peer client;
  double time = 0.0;
  bool ownsNetwork = false;
};
