#pragma once
// A game in one process for the weapons tests: an engine with a graphics device (textures for
// the pick-ups' frames), stand-in resources under the names the weapons look up, a serving
// role and optionally a client role, each with a game root, a game controller and its layers.
// Commands the server sends reach the client through deliver().
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFixtures.h"
#include "audio/AudioTestEngine.h"
#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "effects/EffectDetail.h"
#include "engine/Qov.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "game/GameObject.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "support/GraphicsTestEngine.h"
#include "support/NetFixture.h"
#include "weapons/Weapon.h"

// A hit-able object that records what reached its takeDamage.
class DamageTarget : public GameObject {
  QOV_DECLARE_CLASS(DamageTarget)
public:
  int32_t takeDamage(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y, float z,
                     CollisionCircle* hit) override {
    hits.push_back({source, amount, kindMask, x, y, hit});
    return amount;
  }
  struct Hit {
    QovBase* source;
    int32_t amount;
    uint32_t kindMask;
    float x, y;
    CollisionCircle* circle;
  };
  std::vector<Hit> hits;
};

// One peer: a role whose root holds the player list and a game controller with plain layers.
struct Peer {
  Peer(bool isServer) {
    role = new NetRole(NetRole::GAME_LOCAL, "", 0.0, "", 0.05, isServer);
    root = new MyRootObject;
    role->registerObject(root, 1);
    role->appendChild(root);
    root->playerInfoList = new QovBase;
    root->appendChild(root->playerInfoList);
    gc = new GameController;
    role->registerObject(gc, 2);
    root->gameController = gc;
    root->appendChild(gc);
    int uid = 3;
    for (QovBase* GameController::* layer : GameController::drawingOrder) {
      gc->*layer = new QovBase;
      role->registerObject(gc->*layer, uid++);
      gc->appendChild(gc->*layer);
    }
    role->nextObjectUID = 100;
    role->outgoingPacket.clear();
  }
  ~Peer() {
    THEROLE = role;
    delete role;
  }
  void activate() { THEROLE = role; }

  NetRole* role;
  MyRootObject* root;
  GameController* gc;
  std::vector<PlayerInfo*> players;
};

class WeaponsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    startNetServices();
    for (const char* name : {"bulletDefault:0", "bulletDefault:1", "food:0", "food:1", "food:2", "food:3",
                             "food:4", "food:5", "food:6", "food:7", "food:8", "redherring:0", "circleBlur:1",
                             "bulletFork:0", "bulletFork:1", "bulletNeutron:0", "bulletNeutron:1",
                             "bulletNeutron:2", "flareBig:0"})
      addResource(name, new Skin);
    for (const char* name : {"coin", "giftbox", "giftbow", "atom", "superMissile"})
      addResource(name, new Texture(32, 32));
    // Framed textures of the client-side effects: "name" and "name:N".
    for (auto [name, frames] : {std::pair{"flareSmall", 4}, {"laser", 4}, {"lightning", 1}, {"plasmaSmooth", 1},
                                {"plasmaNoise", 1}, {"exhaust", 1}})
      addSheet(name, frames, 32, 16);
    Quad* gatling = new Quad(nullptr, 0);
    gatling->width = GATLING_LENGTH;
    gatling->height = 8.0f;
    addResource("bulletGatling:1", gatling);
    // A muted audio layer: sounds are made and played on clients without output.
    engine.t.engine->timeKeeper = new TimeKeeper(clock);
    qov->config->setString("QovAudio", "bMute", "Yes");
    qov->audio = new QovAudio();
    for (const char* name : {"defaultWeaponSound", "coinSound", "eat1", "eat2", "eat3", "eat4", "eat5",
                             "switchWeaponSound", "powerupWeaponSound", "missileLaunch", "superMine",
                             "explosionMissile", "forkWeaponSound", "gatlingSound", "laserWeaponSound",
                             "greenWeaponSound", "lightningMiss", "lightningHit", "plasmaMiss", "plasmaHit"})
      addResource(name, new Sound(name, false, 4));
    qov->language = new Language();
    qov->language->setCurrentLanguage(Language::ENGLISH);
    EffectDetail::pinForTests(EffectDetail::LOW);
    server = std::make_unique<Peer>(true);
  }
  void TearDown() override {
    client.reset();
    server.reset();
    THEROLE = nullptr;
    EffectDetail::pinForTests(-1);
    delete qov->language;
    qov->language = nullptr;
    delete qov->audio;
    qov->audio = nullptr;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    for (QovBase* r : resources) delete r;
    resources.clear();
    stopNetServices();
  }

  void addResource(const std::string& name, QovBase* r) {
    resources.push_back(r);
    qov->resourceManager->addResource(name, r);
  }

  // A texture of `frames` cells registered under its name and "name:N".
  void addSheet(const std::string& name, int frames, int width, int height) {
    auto* texture = new Texture(width * frames, height);
    for (Skin* frame : texture->frames) delete frame;
    texture->frames.clear();
    for (int i = 0; i < frames; i++) {
      auto* quad = new Quad(texture);
      quad->setTextureRect(i * width, 0, height, (i + 1) * width);
      texture->frames.push_back(quad);
      qov->resourceManager->addResource(name + ":" + std::to_string(i), quad);
    }
    addResource(name, texture);
  }

  // A client peer built like the server (same UIDs for the root, controller and layers).
  void addClient() { client = std::make_unique<Peer>(false); }

  // The server's outgoing commands executed by the client.
  void deliver() {
    std::unique_ptr<Packet> p(readerOf(contentOf(server->role->outgoingPacket)));
    server->role->outgoingPacket.clear();
    client->activate();
    client->role->processPacket(p.get());
    server->activate();
    ASSERT_FALSE(p->hasError()) << p->getErrorText();
  }

  // Runs fn(peer) on every peer as shared game code runs inside a replicated call: objects it
  // registers get the same UIDs everywhere and its calls are not sent. The server stays active.
  template <class F>
  void onEveryPeer(F fn) {
    for (Peer* peer : {server.get(), client.get()}) {
      if (!peer) continue;
      peer->activate();
      NetRole* role = peer->role;
      const bool s = role->bExecutesOnServer, c = role->bExecutesOnClient;
      role->bExecutesOnServer = role->bExecutesOnClient = true;
      fn(*peer);
      role->bExecutesOnServer = s;
      role->bExecutesOnClient = c;
    }
    server->activate();
  }

  // A player with a ship in play at `at` on every peer, carrying a weapon of `type` at `level`.
  // The ship's circle is enabled and listed in the players' circle list.
  void addPlayer(int type, int level, Vec3 at = Vec3(0.0f, -200.0f, 0.0f)) {
    onEveryPeer([&](Peer& peer) {
      PlayerInfo* player = new PlayerInfo;
      peer.role->registerObject(player, 0);
      peer.root->playerInfoList->appendChild(player);
      player->local_construct(1, static_cast<int32_t>(peer.root->playerInfoList->countChildren()) - 1, "pilot");
      PlayerObject* ship = player->getShip();
      ship->state = PlayerObject::IN_PLAY;
      ship->Renderable::setPosition(at.x, at.y, at.z);
      for (BasicLinkIterator it(&ship->circles); !it.bEnd; it.next())
        static_cast<CollisionCircle*>(QovBase::fromLink(it.current))->bEnabled = true;
      ship->updateVisual();
      ship->registerCollisionCircles(&peer.gc->playerCircles);
      ship->setWeapon(type, level);
      peer.players.push_back(player);
    });
  }
  PlayerInfo* player(int i = 0, Peer* peer = nullptr) { return (peer ? peer : server.get())->players[i]; }
  PlayerObject* ship(int i = 0, Peer* peer = nullptr) { return player(i, peer)->getShip(); }
  Weapon* weapon(int i = 0, Peer* peer = nullptr) { return ship(i, peer)->weapon; }
  // Children of a node in order.
  static std::vector<QovBase*> childrenOf(QovBase* node) {
    std::vector<QovBase*> out;
    for (BasicLinkIterator it(node); !it.bEnd; it.next()) out.push_back(QovBase::fromLink(it.current));
    return out;
  }

  static constexpr float GATLING_LENGTH = 40.0f;

  // A target at (x, y) with one circle, registered in the server's enemy list.
  DamageTarget* addTarget(float x, float y, float radius, Peer& peer) {
    DamageTarget* t = new DamageTarget;
    peer.role->registerObject(t, 0);
    t->setPosition(x, y, 0.0f);
    peer.gc->layerEnemies->appendChild(t);
    CollisionCircle* c = new CollisionCircle;
    peer.role->registerObject(c, 0);
    t->circles.appendChild(c);
    c->local_attach(t, 0.0f, 0.0f, 0.0f, radius);
    t->registerCollisionCircles(&peer.gc->enemyCircles);
    return t;
  }

  GraphicsTestEngine engine;
  TestClock clock;
  std::vector<QovBase*> resources;
  std::unique_ptr<Peer> server;
  std::unique_ptr<Peer> client;
};
