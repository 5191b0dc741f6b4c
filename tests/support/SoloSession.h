#pragma once
// A whole game on the session manager's roles in one process: a bare engine with a graphics
// device on a hidden window, the network service on emulated localhost, a hand-moved clock,
// the English texts, an application object (settings and profiles in the test folder), plain
// frames and block-glyph fonts under the names the game fetches, and the HUD, statistics and
// save-game hooks installed. Frames are stepped by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/RuntimeClassManager.h"
#include "engine/TimeKeeper.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/ContextGameHud.h"
#include "game/ContextNetManager.h"
#include "game/GameCheckpoints.h"
#include "game/GameClientRole.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameServerRole.h"
#include "game/GameStatistics.h"
#include "game/MedalAwards.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/TextLayer.h"
#include "game/TextLetter.h"
#include "graphics/FontQuad.h"
#include "graphics/Skin.h"
#include "graphics/TextLabel.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "support/EnemyResources.h"
#include "support/GeneratedFont.h"
#include "support/GraphicsTestEngine.h"
#include "support/NetPeers.h"

class SoloSession : public ::testing::Test {
protected:
  void SetUp() override {
    if (RuntimeClassManager::getInstance()->classArray.empty())
      RuntimeClassManager::getInstance()->assignClassIDs();
    ErrorManager::setThrowForTests(true);
    qov->network = new QovNetwork();
    qov->timeKeeper = new TimeKeeper(clock);
    qov->language = new Language();
    qov->language->setCurrentLanguage(Language::ENGLISH);
    qov->resourceManager = new ResourceManager();
    qov->maxFrameDuration = 0.1;
    qov->fileManager = new FileManager();
    app = std::make_unique<GameApplication>();
    app->profileManager->createProfile("Ada");
    for (const char* name : {"starfield:0", "starfieldHyperspace:0", "debugCircle:0", "warningStrip:0",
                             "gui-game-scoreboard:0"}) {
      Quad* q = new Quad();
      q->width = q->height = 64;
      add(name, q);
    }
    addTexture("hud", makeGlyphTexture({{120, 40}, {200, 40}, {200, 40}, {100, 10}, {200, 20}}));
    addTexture("progressBoss", makeGlyphTexture({{200, 10}, {200, 10}}));
    addFont("fontTiny", 6, 8);
    addFont("fontSmall", 8, 12);
    addFont("fontMedium", 8, 16);
    addFont("fontLarge", 12, 24);
    GameController::hooks = GameController::Hooks();
    PlayerInfo::hooks = PlayerInfo::Hooks();
    MyRootObject::hooks = MyRootObject::Hooks();
    // The flow's entry actions stay out: states change, but no cut-scene or wave starts.
    GameController::hooks.onStateChange = [](GameController*) {};
    ContextGameHud::installHooks();
    GameStatistics::installHooks();
    GameCheckpoints::installHooks();
    MedalAwards::installHooks();
  }
  void TearDown() override {
    delete manager;
    manager = nullptr;
    GameController::hooks = GameController::Hooks();
    PlayerInfo::hooks = PlayerInfo::Hooks();
    MyRootObject::hooks = MyRootObject::Hooks();
    if (qov->audio) qov->audio->playMusic(nullptr);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
    delete qov->audio;
    qov->audio = nullptr;
    app.reset();
    delete qov->fileManager;
    qov->fileManager = nullptr;
    delete qov->resourceManager;
    qov->resourceManager = nullptr;
    delete qov->language;
    qov->language = nullptr;
    delete qov->timeKeeper;
    qov->timeKeeper = nullptr;
    delete qov->network;
    qov->network = nullptr;
  }

  void add(const std::string& name, QovBase* resource) {
    owned.push_back(resource);
    qov->resourceManager->addResource(name, resource);
  }
  void addTexture(const std::string& name, Texture* texture) {
    add(name, texture);
    for (size_t i = 0; i < texture->frames.size(); ++i)
      qov->resourceManager->addResource(name + ":" + std::to_string(i), texture->frames[i]);
  }
  void addFont(const std::string& name, int width, int height) {
    Texture* glyphs = makeGlyphTexture(160, width, height);
    owned.push_back(glyphs);
    FontQuad* font = new FontQuad;
    font->bCacheEnabled = false;
    font->addSourceTexture(glyphs, 0);
    add(name, font);
  }

  void frame(double dt = 0.02) {
    advanceEngineClock(clock, dt);
    qov->frameNumber++;
    manager->tickContents(qov->timer.last, dt);
  }
  void frames(int n) {
    for (int i = 0; i < n; i++) frame();
  }
  // Starts a game of the type and runs it until the players have joined.
  void startGame(int gameType = ContextNetManager::GAME_LOCAL) {
    ContextNetManager::playerName = "Ada";
    manager = new ContextNetManager(gameType, false, false);
    for (int i = 0; i < 200 && manager->state != ContextNetManager::PLAY; i++) frame();
    ASSERT_EQ(manager->state, ContextNetManager::PLAY);
    frames(20);
    ASSERT_NE(serverRoot(), nullptr);
    ASSERT_NE(serverRoot()->gameController, nullptr);
  }
  void endGame() {
    delete manager;
    manager = nullptr;
  }
  static MyRootObject* rootOf(NetRole* role) { return role ? static_cast<MyRootObject*>(role->root) : nullptr; }
  MyRootObject* serverRoot() { return rootOf(manager->server); }
  MyRootObject* clientRoot() { return rootOf(manager->client); }
  GameController* serverGc() { return serverRoot()->gameController; }
  GameController* clientGc() { return clientRoot()->gameController; }
  ContextGameHud* hudOf(GameController* gc) { return static_cast<ContextGameHud*>(gc->hud); }
  ProfileData& profile() { return app->profileManager->current(); }

  // Enters the state at that place of the game on every peer, as the state-change call runs it.
  void enter(int state, int planet, int wave, int totalWave) {
    onEveryPeer([&](GameController* gc) {
      gc->state = state;
      gc->planet = planet;
      gc->wave = wave;
      gc->totalWave = totalWave;
      GameFlow(gc).enter(state);
    });
  }

  // Runs fn(controller) as shared game code runs it (inside a replicated call): on the server,
  // then on each client role, each with its own role active; calls made inside run where their
  // flags allow and are not sent again.
  template <class F>
  void onEveryPeer(F fn) {
    for (NetRole* role : {static_cast<NetRole*>(manager->server), static_cast<NetRole*>(manager->client),
                          static_cast<NetRole*>(manager->client2)}) {
      if (!role) continue;
      withRole(role, [&] {
        const bool s = role->bExecutesOnServer, c = role->bExecutesOnClient;
        role->bExecutesOnServer = role->bExecutesOnClient = true;
        fn(rootOf(role)->gameController);
        role->bExecutesOnServer = s;
        role->bExecutesOnClient = c;
      });
    }
  }

  // The text a message line shows: its label's text, or its letters' glyphs read back.
  static std::string shown(TextLayer* line) {
    std::string text;
    for (BasicLink* link = line->firstChild; link; link = link->next) {
      QovBase* o = QovBase::fromLink(link);
      if (!line->bLetters) return static_cast<TextLabel*>(o)->text;
      auto* letter = static_cast<TextLetter*>(o);
      char c = letter->pSkin ? '?' : ' ';
      for (int code = 0; code < 256 && letter->pSkin; code++) {
        const FontQuad::SymbolData* symbol = line->font->record(code);
        if (symbol && symbol->pGlyphQuad == letter->pSkin) {
          c = static_cast<char>(code);
          break;
        }
      }
      text += c;
    }
    return text;
  }

  // A muted audio layer and the game's seven music streams (made from placeholder files).
  void addMusic() {
    qov->config->setString("QovAudio", "bMute", "Yes");
    qov->audio = new QovAudio();
    qov->fileManager->bForceDisk = true;
    for (const char* name :
         {"musicGame1", "musicGame2", "musicGame3", "musicBossFight", "musicZidi", "musicWin", "musicTheme"}) {
      std::ofstream(name, std::ios::binary) << "OggS";
      add(name, new SoundStream(name, true));
    }
    qov->fileManager->bForceDisk = false;
  }
  SoundStream* music(const char* name) { return static_cast<SoundStream*>(qov->resourceManager->find(name)); }

  // The frames the collectibles of play are drawn with.
  void addCollectibleFrames() {
    for (const char* name : {"atom", "giftbox", "giftbow"}) addTexture(name, new Texture(32, 32));
    add("circleBlur:1", new Skin());
  }

  // What a game in play fetches: the music, the collectibles' frames and the waves' enemies
  // (their sprites, where no frame of the name is taken, and muted sounds).
  void addPlayResources() {
    addMusic();
    addCollectibleFrames();
    for (const auto& [name, count] : enemySheets()) {
      bool bTaken = qov->resourceManager->find(name, false) != nullptr;
      for (int i = 0; i < count; i++) bTaken = bTaken || qov->resourceManager->find(name + ":" + std::to_string(i), false);
      if (bTaken) continue;
      addTexture(name, makeQuadSheet(count));
    }
    for (const std::string& name : enemySounds())
      if (!qov->resourceManager->find(name, false)) add(name, new Sound(name, false, 4));
  }

  // Runs fn inside a server-only block of the server role.
  template <class F>
  void onServer(F fn) {
    withRole(manager->server, [&] {
      ServerScope scope;
      fn();
    });
  }

  GraphicsTestEngine graphics;
  TestEngine& engine = graphics.t;
  ManualClock clock;
  std::unique_ptr<GameApplication> app;
  ContextNetManager* manager = nullptr;
  std::vector<QovBase*> owned;
};
