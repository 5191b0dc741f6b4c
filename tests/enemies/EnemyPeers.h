#pragma once
// A serving role and one client role of one game in one process, with the same game tree on
// both: root (UID 1), the player list, a bare game controller with its layers, and player
// records. Commands move from the server to the client through deliver(); step() ticks the
// server's enemy layer, delivers, then ticks the client's. With sprites, a hidden GL device and
// the enemies' sprites stand in for the data archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enemies/Enemy.h"
#include "engine/BasicLinkIterator.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "graphics/ResourceManager.h"
#include "language/Language.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "support/GameTreePeer.h"
#include "support/GraphicsTestEngine.h"
#include "support/NetFixture.h"
#include "support/TestEngine.h"

// One peer's copy of the game tree.
using EnemyPeer = GameTreePeer;

// A hit as the projectiles deliver it: flags 3, every peer runs the target's takeDamage with
// its own copy of the source. Wire: target, source (object), amount, kind mask, point.
class TestHitCall : public RPC {
  QOV_DECLARE_CLASS(TestHitCall)
public:
  explicit TestHitCall(QovBase* object = nullptr, QovBase* source = nullptr, int32_t amount = 0,
                       uint32_t kind = 0, Vec3 at = {});
  void serializeArgs(Packet& p) override;
  void execute() override;

  QovBase* source;
  int32_t amount;
  uint32_t kind;
  Vec3 at;
  static int32_t lastDealt;
};

// A killer whose owner link may name a player record (a stand-in for a player's projectile).
class TestShot : public GameObject {
  QOV_DECLARE_CLASS(TestShot)
};

class EnemyPeers {
public:
  static constexpr int32_t FIRST_FREE_UID = GameTreePeer::FIRST_FREE_UID;

  explicit EnemyPeers(int players = 1, bool sprites = false);
  ~EnemyPeers();
  EnemyPeers(const EnemyPeers&) = delete;
  EnemyPeers& operator=(const EnemyPeers&) = delete;

  // Runs fn with `role` active.
  void as(NetRole* role, const std::function<void()>& fn);
  void onServer(const std::function<void()>& fn) { as(server.role, fn); }
  // Moves the server's pending commands to the client.
  void deliver();
  // One frame of dt on both peers: the server's enemy layer ticks, commands travel, the
  // client's ticks.
  void step(double dt);
  void run(double seconds, double dt = 1.0 / 60.0);
  // The client's copy of a server object (by UID), null when it has none.
  template <class T>
  T* clientCopy(T* serverObject) {
    return serverObject ? static_cast<T*>(client.role->findObject(serverObject->objectUID)) : nullptr;
  }
  // "uid:class:parentUID" of every registered object, in UID order.
  static std::vector<std::string> describe(NetRole* role);
  // Creates, registers and constructs an enemy on the server, in the enemy layer unless it is
  // to be a follower or cargo: construct is the class's construct call.
  template <class T>
  T* spawn(const std::function<void(T*)>& construct, bool inLayer = true) {
    T* enemy = nullptr;
    onServer([&] {
      enemy = new T();
      server.role->registerObject(enemy, 0);
      construct(enemy);
      enemy->rpc_netPostReplicate();
      enemy->rpc_netPostSpawn();
      if (inLayer) server.gc->layerEnemies->rpc_addChild(enemy);
    });
    deliver();
    return enemy;
  }
  // The hit a projectile would deliver, run on both peers.
  int32_t hit(Enemy* enemy, QovBase* source, int32_t amount, uint32_t kind = 2);
  // A registered shot owned by player record `owner` (null: no owner), on both peers.
  TestShot* shotOwnedBy(PlayerInfo* owner);
  // Whether the object of that UID is gone on both peers.
  bool gone(int32_t uid) { return !server.role->findObject(uid) && !client.role->findObject(uid); }
  // Sets the game's planet, difficulty and waves flown on both peers.
  void setGame(int planet, int difficulty, int totalWave = 0);
  static int countChildren(QovBase* node) { return node ? static_cast<int>(node->countChildren()) : 0; }

  std::unique_ptr<TestEngine> bare;
  std::unique_ptr<GraphicsTestEngine> graphics;
  std::vector<std::unique_ptr<QovBase>> resources;
  std::unique_ptr<Language> language;
  EnemyPeer server;
  EnemyPeer client;
  double time = 0.0;

private:
  void addSprites();
  void addTexture(const std::string& name, int frames);
};
