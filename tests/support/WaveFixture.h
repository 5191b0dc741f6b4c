#pragma once
// A serving role and a client role of one game in one process, with the same bare game tree on
// both (root UID 1, player list, a controller with its eight layers, one player record) and a
// hidden GL device of 800 x 600 for the enemies' sprites, and every enemy's sprites and sounds
// (muted), so waves are built of their real enemy classes. Wave code runs as the game flow runs
// it: on the server and then on the client, each with its own role active, so the objects it
// makes get the same UIDs on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioTestEngine.h"
#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "enemies/Didozid.h"
#include "enemies/Enemy.h"
#include "enemies/MotionController.h"
#include "enemies/MoverPath.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "game/EnemySpawner.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "graphics/FontQuad.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "support/EnemyResources.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"

class WaveFixture : public ::testing::Test {
protected:
  static constexpr int32_t FIRST_FREE_UID = 100;

  struct Peer {
    NetRole* role = nullptr;
    GameController* gc = nullptr;
  };

  void SetUp() override {
    graphics = std::make_unique<GraphicsTestEngine>(800, 600);
    if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
    qov->network = new QovNetwork();
    qov->resourceManager = new ResourceManager();
    language = std::make_unique<Language>();
    language->setCurrentLanguage(Language::ENGLISH);
    qov->language = language.get();
    qov->timeKeeper = new TimeKeeper(clock);
    qov->config->setString("QovAudio", "bMute", "Yes");
    qov->audio = new QovAudio();
    for (const auto& [name, frames] : enemySheets()) addTexture(name, frames);
    addTexture("warningStrip", 1);  // the danger-zone banner of some waves
    auto* glyphs = makeGlyphTexture(160, 8, 12);
    textures.emplace_back(glyphs);
    auto* font = new FontQuad;  // the damage labels
    font->bCacheEnabled = false;
    font->addSourceTexture(glyphs, 0);
    extras.emplace_back(font);
    qov->resourceManager->addResource("fontSmallOutline", font);
    for (const std::string& name : enemySounds()) {
      sounds.push_back(std::make_unique<Sound>(name, false, 4));
      qov->resourceManager->addResource(name, sounds.back().get());
    }
    client.role = new NetRole(NetRole::GAME_LOCAL, "QZ5", 3.72, "c", 0.05, false);
    server.role = new NetRole(NetRole::GAME_LOCAL, "QZ5", 3.72, "s", 0.05, true);
    buildPeer(server);
    buildPeer(client);
    THEROLE = server.role;
  }

  void TearDown() override {
    THEROLE = client.role;
    delete client.role;
    THEROLE = server.role;
    delete server.role;
    THEROLE = nullptr;
    extras.clear();
    textures.clear();
    sounds.clear();
    delete qov->audio;
    qov->audio = nullptr;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    qov->language = nullptr;
    delete qov->resourceManager;
    qov->resourceManager = nullptr;
    delete qov->network;
    qov->network = nullptr;
    graphics.reset();
  }

  // A texture of `frames` 16 x 16 quads, registered as "name" and "name:N".
  void addTexture(const std::string& name, int frames) {
    Texture* texture = makeQuadSheet(frames);
    qov->resourceManager->addResource(name, texture);
    textures.emplace_back(texture);
    for (int i = 0; i < frames; i++)
      qov->resourceManager->addResource(stringFormat("%s:%d", name.c_str(), i), texture->frames[i]);
  }

  void buildPeer(Peer& peer) {
    NetRole* role = peer.role;
    THEROLE = role;
    auto* root = new MyRootObject();
    role->registerObject(root, 1);
    int32_t uid = 2;
    root->playerInfoList = new QovBase();
    role->registerObject(root->playerInfoList, uid++);
    root->appendChild(root->playerInfoList);
    peer.gc = new GameController();
    role->registerObject(peer.gc, uid++);
    root->gameController = peer.gc;
    root->appendChild(peer.gc);
    for (QovBase* GameController::*layer : GameController::drawingOrder) {
      auto* node = new QovBase();
      role->registerObject(node, uid++);
      peer.gc->appendChild(node);
      peer.gc->*layer = node;
    }
    auto* player = new PlayerInfo();
    role->registerObject(player, uid++);
    root->playerInfoList->appendChild(player);
    role->outgoingPacket.clear();
    role->nextObjectUID = FIRST_FREE_UID;
  }

  // Sets the game's position on both peers.
  void setGame(int planet, int wave, int totalWave) {
    for (Peer* p : {&server, &client}) {
      p->gc->planet = planet;
      p->gc->wave = wave;
      p->gc->totalWave = totalWave;
    }
  }

  // Runs fn as the game flow runs wave code: on the server, then on the client, each with its
  // role active; calls made inside run where their flags allow and are not sent.
  void shared(const std::function<void(GameController* gc, EnemySpawner& spawner)>& fn) {
    for (Peer* p : {&server, &client}) onPeer(*p, fn);
  }
  void onServer(const std::function<void(GameController* gc, EnemySpawner& spawner)>& fn) { onPeer(server, fn); }

  void onPeer(Peer& p, const std::function<void(GameController* gc, EnemySpawner& spawner)>& fn) {
    NetRole* previous = THEROLE;
    THEROLE = p.role;
    const bool s = p.role->bExecutesOnServer, c = p.role->bExecutesOnClient;
    p.role->bExecutesOnServer = p.role->bExecutesOnClient = true;
    EnemySpawner spawner(800.0f, 600.0f);
    fn(p.gc, spawner);
    p.role->bExecutesOnServer = s;
    p.role->bExecutesOnClient = c;
    p.role->outgoingPacket.clear();
    THEROLE = previous;
  }

  // Every enemy the wave code registered on a role, in UID order.
  static std::vector<Enemy*> enemiesOf(NetRole* role) {
    std::vector<Enemy*> out;
    for (int32_t uid = FIRST_FREE_UID; uid < role->nextObjectUID; uid++)
      if (QovBase* o = role->findObject(uid); o && o->getClass()->isDerivedFrom(&Enemy::classRecord))
        out.push_back(static_cast<Enemy*>(o));
    return out;
  }
  // Enemies of one class and the classes derived from it.
  static std::vector<Enemy*> enemiesOf(NetRole* role, const RuntimeClass* kind) {
    std::vector<Enemy*> out;
    for (Enemy* e : enemiesOf(role))
      if (e->getClass()->isDerivedFrom(kind)) out.push_back(e);
    return out;
  }
  // Didozids that wear the skin they were given (one in 200 wears the rare skin for good).
  static bool hasOrdinarySkin(Enemy* e) { return static_cast<Didozid*>(e)->skin != Didozid::RARE_SKIN; }
  // The paths on an enemy's controller, in queue order.
  static std::vector<MoverPath*> pathsOf(Enemy* e) {
    std::vector<MoverPath*> out;
    for (BasicLink* l = e->motionController->firstChild; l; l = l->next)
      if (auto* o = static_cast<QovBase*>(l); o->getClass()->isDerivedFrom(&MoverPath::classRecord))
        out.push_back(static_cast<MoverPath*>(o));
    return out;
  }
  static Vec3 pathPoint(MoverPath* p, float u) {
    Vec3 out;
    p->path.evaluateNormalized(out, u, nullptr);
    return out;
  }

  // How far out of the 800 x 600 view a point lies, in half extents (1: on the edge).
  static float outside(const Vec3& p) { return std::max(std::fabs(p.x) / 400.0f, std::fabs(p.y) / 300.0f); }
  // The didozids a piece of wave code makes on the server.
  std::vector<Enemy*> newOnServer(const RuntimeClass* kind,
                                  const std::function<void(GameController* gc, EnemySpawner& spawner)>& fn) {
    const size_t before = enemiesOf(server.role, kind).size();
    onServer(fn);
    std::vector<Enemy*> all = enemiesOf(server.role, kind);
    return std::vector<Enemy*>(all.begin() + static_cast<long>(before), all.end());
  }

  std::unique_ptr<GraphicsTestEngine> graphics;
  std::unique_ptr<Language> language;
  std::vector<std::unique_ptr<Texture>> textures;
  std::vector<std::unique_ptr<Sound>> sounds;
  std::vector<std::unique_ptr<QovBase>> extras;
  TestClock clock;
  Peer server;
  Peer client;
};
