#pragma once
// The enemy peers (server + client) with every enemy sprite as real quads, a muted audio layer
// with every enemy sound, a time keeper on a test clock and one
// player ship stand-in in the players' circle list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioTestEngine.h"
#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "effects/EffectDetail.h"
#include "enemies/EnemyPeers.h"
#include "engine/TimeKeeper.h"
#include "game/CollisionCircle.h"
#include "graphics/Quad.h"
#include "graphics/Texture.h"
#include "support/EnemyResources.h"

// A player ship stand-in: notes the damage it takes.
class BossTargetShip : public GameObject {
  QOV_DECLARE_CLASS(BossTargetShip)
public:
  int32_t takeDamage(QovBase*, int32_t amount, uint32_t, float, float, float, CollisionCircle*) override {
    damageTaken += amount;
    return amount;
  }
  int32_t damageTaken = 0;
};

class BossFixture : public ::testing::Test {
public:
  BossFixture() : peers(1, true) {
    EffectDetail::pinForTests(1);
    qov->timeKeeper = new TimeKeeper(clock);
    qov->config->setString("QovAudio", "bMute", "Yes");
    qov->audio = new QovAudio();
    for (const auto& [name, frames] : enemySheets())
      if (!qov->resourceManager->find(name, false)) addSheet(name, frames);
    for (const std::string& name : enemySounds()) addResource(name, new Sound(name, false, 4));
  }
  ~BossFixture() override {
    EffectDetail::pinForTests(-1);
    // The peers go first (their objects release sounds and skins).
    peersDone();
    delete qov->audio;
    qov->audio = nullptr;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
  }

  // A texture of `frames` quads, registered as "name" and "name:N".
  void addSheet(const std::string& name, int frames) {
    Texture* texture = makeQuadSheet(frames);
    for (int i = 0; i < frames; i++)
      qov->resourceManager->addResource(name + ":" + std::to_string(i), texture->frames[static_cast<size_t>(i)]);
    addResource(name, texture);
  }
  void addResource(const std::string& name, QovBase* r) {
    qov->resourceManager->addResource(name, r);
    peers.resources.emplace_back(r);
  }
  // Deletes both roles (with their trees) while the audio layer still exists.
  void peersDone() {
    for (EnemyPeer* peer : {&peers.client, &peers.server}) {
      THEROLE = peer->role;
      delete peer->role;
      peer->role = nullptr;
    }
    THEROLE = nullptr;
  }

  // Seeds both peers' shared generators alike.
  void seedBoth(uint32_t seed) {
    peers.server.role->netRandom.seed(seed);
    peers.client.role->netRandom.seed(seed);
  }
  // Advances the engine clock (hit sounds and feathers throttle on it).
  void advanceEngineTime(int64_t ms) { clock.milliseconds += ms; }

  // A ship stand-in with one circle at (x, y) in both peers' players' circle lists.
  BossTargetShip* shipAt(float x, float y, float radius = 20.0f) {
    BossTargetShip* ship = nullptr;
    int32_t circleUID = 0;
    peers.onServer([&] {
      ship = new BossTargetShip();
      peers.server.role->registerObject(ship, 0);
      peers.server.gc->layerShips->rpc_addChild(ship);
      auto* circle = new CollisionCircle();
      peers.server.role->registerObject(circle, 0);
      circle->attach(ship, 0, 0, 0, radius);
      circleUID = circle->objectUID;
    });
    peers.deliver();
    for (EnemyPeer* peer : {&peers.server, &peers.client}) {
      auto* copy = static_cast<BossTargetShip*>(peer->role->findObject(ship->objectUID));
      copy->circles.appendChild(peer->role->findObject(circleUID));
      copy->setPosition(x, y, 0);
      copy->updateVisual();
      copy->updateVisual();
      peers.as(peer->role, [&] { copy->registerCollisionCircles(&peer->gc->playerCircles); });
    }
    return ship;
  }
  // Both peers' copies of an object alike: runs fn on each with its role active.
  template <class T>
  void onBoth(T* serverObject, const std::function<void(T*)>& fn) {
    peers.as(peers.server.role, [&] { fn(serverObject); });
    peers.as(peers.client.role, [&] { fn(peers.clientCopy(serverObject)); });
  }

  TestClock clock;
  EnemyPeers peers;
};
