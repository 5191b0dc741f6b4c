// The whole campaign on the real archive: the real Loader, a solo game started from the solo menu
// on a chosen difficulty, and a scripted pilot who flies the prologue and the twelve planets to
// the end-card. The pilot sees only what is drawn (positions and kinds of the objects of play),
// fires, launches missiles in long waves, and uses the game's cheat keys: F5 for a life when one
// was lost, F6 for missiles, F7 for firepower, and F8 to clear a wave it could not clear in time.
// A leg that begins after the prologue continues, through Solo -> Continue, from the checkpoint
// the game itself writes at the leg's first wave. Each leg asserts
// the waves in order, the enemies each wave's builder makes, the bosses, the story stacks and
// their scenes, the end-card, a clean log and shutdown, and a client that holds what the server
// holds. Frames run at a fixed step without pacing; the legs of the hardest difficulty leave one
// screenshot per planet and a contact sheet under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "effects/ContextCutscene.h"
#include "effects/CutsceneTheEnd.h"
#include "effects/OverlayStack.h"
#include "effects/Present.h"
#include "effects/StrikeRocket.h"
#include "enemies/Asteroid.h"
#include "enemies/BossClothes1.h"
#include "enemies/BossClothes2.h"
#include "enemies/BossClothes3.h"
#include "enemies/BossMotherHen.h"
#include "enemies/BossUfoArmed1.h"
#include "enemies/BossUfoArmed2.h"
#include "enemies/BossUfoArmed3.h"
#include "enemies/BossUfoArmed4.h"
#include "enemies/BossZidi.h"
#include "enemies/BossZidiSurface.h"
#include "enemies/Bugle.h"
#include "enemies/Comet.h"
#include "enemies/Didozid.h"
#include "enemies/DidozidBalloon.h"
#include "enemies/DidozidBoss1.h"
#include "enemies/DidozidBoss2.h"
#include "enemies/DidozidBoss3.h"
#include "enemies/EggShip.h"
#include "enemies/Enemy.h"
#include "enemies/FlyingSaucer.h"
#include "enemies/SphereShip.h"
#include "engine/BasicLinkIterator.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MenuItemSetValue.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "game/CollisionCircle.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "game/GameController.h"
#include "game/GameFlow.h"
#include "game/GameObject.h"
#include "game/GameServerRole.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/CRandom.h"
#include "support/ActiveRole.h"
#include "support/SteppedArchiveGame.h"
#include "weapons/Weapon.h"

namespace {

namespace fs = std::filesystem;

// Key codes (the settings record's defaults for player 1, and the cheat keys).
enum {
  KEY_ESCAPE = 1, KEY_SPACE = 57, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208,
  KEY_ENTER = 28, KEY_F5 = GameController::KEY_F5, KEY_F6 = GameController::KEY_F6, KEY_F7 = GameController::KEY_F7,
  KEY_F8 = GameController::KEY_F8
};
constexpr double DT = 1.0 / 30.0;
constexpr int FPS = 30;
constexpr int FIREPOWER_WANTED = 10;
constexpr int LAST_PLANET = 12;

// One CTest case: a difficulty and the waves flown, from wave firstWave of firstPlanet to wave
// lastWave of lastPlanet. A leg that begins after the prologue continues from the game's own
// checkpoint there; the game shows no story when it continues, so a leg that ends with a planet
// runs on through the next planet's story (the next leg's first planet) to that planet's title.
// The last planet's boss runs on to the end-card.
struct Leg {
  const char* name;
  int difficulty;
  int firstPlanet, lastPlanet;
  int firstWave = 0, lastWave = 9;

  static int wavesOf(int planet) { return planet == 0 ? 1 : 10; }
  bool continues() const { return firstPlanet > 0; }
  bool endsPlanet() const { return lastWave >= wavesOf(lastPlanet) - 1; }
  bool includes(int planet, int wave) const {
    return planet >= firstPlanet && planet <= lastPlanet && (planet > firstPlanet || wave >= firstWave) &&
           (planet < lastPlanet || wave <= lastWave);
  }
};
void PrintTo(const Leg& leg, std::ostream* out) { *out << leg.name; }

struct Kind {
  const RuntimeClass* record;
  const char* name;
};
#define KIND(C) Kind{&C::classRecord, #C}

// Each planet's boss wave: the boss class and how many of it.
struct BossRow {
  Kind kind;
  int count;
};
const BossRow BOSSES[LAST_PLANET + 1] = {
    {KIND(DidozidBoss1), 1},  {KIND(BossUfoArmed1), 1}, {KIND(BossMotherHen), 1},  {KIND(BossClothes1), 1},
    {KIND(BossUfoArmed2), 1}, {KIND(SphereShip), 1},    {KIND(DidozidBoss2), 2},   {KIND(BossUfoArmed3), 1},
    {KIND(BossClothes2), 1},  {KIND(DidozidBoss3), 4},  {KIND(BossUfoArmed4), 1},  {KIND(BossClothes3), 1},
    {KIND(BossZidiSurface), 1}};

// A class that the wave's builder must make (null: the wave's enemies are not checked by kind,
// or it spawns nothing).
std::optional<Kind> signatureOf(int planet, int wave, int totalWave) {
  if (planet == 0 || wave == 9) return BOSSES[planet].kind;
  if (planet == 5) return KIND(Comet);
  if (planet == 10) return KIND(Asteroid);
  if (wave == 8) return KIND(Present);
  if (wave == 5) return totalWave == 16 ? std::nullopt : std::optional<Kind>(KIND(Asteroid));
  if (wave == 0 || wave == 3 || wave == 6) return KIND(Didozid);
  switch (totalWave) {
    case 3: case 55: case 108: return KIND(DidozidBalloon);
    case 5: case 73: return KIND(StrikeRocket);
    case 15: case 72: return KIND(Bugle);
    case 23: case 78: case 112: return KIND(FlyingSaucer);
    case 25: case 53: case 85: return KIND(EggShip);
    default: return KIND(Enemy);
  }
}

int waveNumber(int planet, int wave) { return planet == 0 ? 0 : 10 * (planet - 1) + wave + 1; }

// Every object of `kind` below `node` (depth first), with `fn(object)`.
template <class Fn>
void walk(QovBase* node, const RuntimeClass* kind, Fn fn) {
  for (BasicLinkIterator it(node); !it.bEnd; it.next()) {
    QovBase* object = QovBase::fromLink(it.current);
    if (object->getClass()->isDerivedFrom(kind)) fn(object);
    if (object->firstChild) walk(object, kind, fn);
  }
}

// Only what a shot can hit: carriers and emitters have no enabled circle.
bool isHittable(GameObject& object) {
  const CollisionCircle* circle = object.firstCircle();
  return circle && circle->bEnabled;
}

Vec3 drawnAt(const GameObject& object) { return Vec3(object.xform._41, object.xform._42, 0.0f); }

// The pilot's stick from what the client draws: away from an enemy shot or an enemy coming down
// on the ship, else under the nearest enemy that can be hit; 0 when the ship is where it wants.
int steer(const GameController* gc, const Vec3& ship) {
  std::optional<Vec3> threat, target;
  auto consider = [&](std::optional<Vec3>& best, const Vec3& at) {
    if (!best || std::fabs(at.x - ship.x) < std::fabs(best->x - ship.x)) best = at;
  };
  walk(gc->layerEnemyShots, &GameObject::classRecord, [&](QovBase* o) {
    const Vec3 at = drawnAt(*static_cast<GameObject*>(o));
    if (std::fabs(at.x - ship.x) < 70.0f && at.y > ship.y - 30.0f && at.y < ship.y + 280.0f) consider(threat, at);
  });
  walk(gc->layerEnemies, &Enemy::classRecord, [&](QovBase* o) {
    auto* enemy = static_cast<GameObject*>(o);
    if (!isHittable(*enemy)) return;
    const Vec3 at = drawnAt(*enemy);
    if (std::fabs(at.x - ship.x) < 80.0f && at.y > ship.y - 30.0f && at.y < ship.y + 140.0f) consider(threat, at);
    consider(target, at);
  });
  if (threat) {
    const bool bLeft = ship.x > 330.0f || (ship.x > -330.0f && threat->x > ship.x);
    return bLeft ? KEY_LEFT : KEY_RIGHT;
  }
  if (!target || std::fabs(target->x - ship.x) < 12.0f) return 0;
  return target->x < ship.x ? KEY_LEFT : KEY_RIGHT;
}

// What a role holds: UID and class of every object, sorted by UID.
std::vector<std::pair<int32_t, const RuntimeClass*>> objectsOf(NetRole* role) {
  std::vector<std::pair<int32_t, const RuntimeClass*>> out;
  for (auto& [uid, object] : role->objectMap) out.emplace_back(uid, object->getClass());
  std::sort(out.begin(), out.end());
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The screenshots of the hardest difficulty and their contact sheet.
fs::path shotFolder() { return fs::path(QZ5_BINARY_DIR) / "campaign"; }

// The finished planet pictures (a leg writes planet-NN.bmp and converts it to planet-NN.png).
std::vector<std::string> planetPictures() {
  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator(shotFolder()))
    if (entry.path().filename().string().rfind("planet-", 0) == 0 && entry.path().extension() == ".png") {
      shots.push_back(entry.path().string());
    }
  std::sort(shots.begin(), shots.end());
  return shots;
}

// Rebuilds the contact sheet from the planet pictures there are (legs finish in any order; a
// leg that sees more pictures after its sheet was written writes it again, and one whose
// montage failed on a picture another leg was writing tries again).
void writeContactSheet() {
  const fs::path folder = shotFolder();
  const fs::path temp = folder / ("contact-sheet." + std::to_string(::getpid()) + ".png");
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::vector<std::string> shots = planetPictures();
    std::string command = "montage -label '%t' -pointsize 14 -tile 5x -geometry 320x240+4+4";
    for (const std::string& shot : shots) command += " '" + shot + "'";
    command += " '" + temp.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
      fs::remove(temp);
      continue;
    }
    fs::rename(temp, folder / "contact-sheet.png");
    if (planetPictures().size() == shots.size()) return;
  }
}

class CampaignTest : public SteppedArchiveGame, public ::testing::WithParamInterface<Leg> {
protected:
  double frame(const std::vector<int>& held, int hit = 0, bool bDraw = false) {
    return SteppedArchiveGame::frame(DT, held, hit, bDraw);
  }

  // The frame drawn now, written by the game's own screenshot writer, kept as planet-NN.png.
  void screenshot(int planet) {
    fs::create_directories(shotFolder());
    const fs::path bmp = shotFolder() / stringFormat("planet-%02d.bmp", planet);
    const fs::path png = fs::path(bmp).replace_extension(".png");
    fs::remove(png);
    frame({}, 0, true);
    qov->pQovGraphics->saveScreenshot(bmp.string(), root);
    ASSERT_TRUE(fs::exists(bmp)) << "planet " << planet << ": no screenshot written";
    const std::string command = "convert '" + bmp.string() + "' '" + png.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) fs::remove(bmp);
    shots++;
  }

  static MyRootObject* rootOf(NetRole* role) { return role ? static_cast<MyRootObject*>(role->root) : nullptr; }

  // The profile that plays: the hardest difficulty is offered once a profile has earned it;
  // cheats are allowed.
  void createThePlayer() {
    app->profileManager->createProfile("Ada");
    app->profileManager->currentProfile = 0;
    app->profileManager->current().unlockableEnabled[ContextSoloMenu::HERO_SWITCH] = 1;
    app->hstRecord->bAllowCheats = 1;
    qov->bDebugLocked = false;
  }

  // Starts a solo game from the solo menu: a new one on the difficulty, or (difficulty < 0) the
  // saved one with Continue. Returns the game's session once it is in play.
  ContextNetManager* startFromTheMenu(int difficulty) {
    auto* menu = new ContextSoloMenu;
    root->addContext(menu);
    frame({});
    MenuItemSetValue* choice = difficulty < 0 ? menu->pContinueItem : menu->pDifficultyItems[difficulty];
    EXPECT_FALSE(choice->bDisabled) << (difficulty < 0 ? std::string("Continue")
                                                         : stringFormat("difficulty %d", difficulty));
    if (choice->bDisabled) return nullptr;
    choice->onClick();
    frame({});
    if (difficulty >= 0) {
      EXPECT_EQ(app->profileManager->current().difficulty, difficulty);
    }
    menu->pNextButton->bClicked = 1;
    frame({});
    ContextNetManager* manager = app->activeNetManager;
    for (int i = 0; i < 300 && manager && manager->state != ContextNetManager::PLAY; ++i) frame({});
    EXPECT_TRUE(manager && manager->state == ContextNetManager::PLAY) << "the solo game did not start";
    return manager && manager->state == ContextNetManager::PLAY ? manager : nullptr;
  }

  // The checkpoint the game writes when a player reaches the leg's first wave: a new game from
  // the menu, the server's controller where the flow puts it once the wave before is cleared,
  // the flow's checkpoint step, and the game quit as its pause menu quits it.
  void saveCheckpointFor(const Leg& leg) {
    ContextNetManager* manager = startFromTheMenu(leg.difficulty);
    ASSERT_NE(manager, nullptr);
    MyRootObject* server = rootOf(manager->server);
    ASSERT_TRUE(server && server->gameController);
    ASSERT_NE(GameController::hooks.saveCheckpoints, nullptr);
    withRole(manager->server, [&] {
      ServerScope scope;
      ASSERT_NE(server->findSoloPlayerInfo()->getShip(), nullptr) << "a checkpoint holds the ship";
      GameController* gc = server->gameController;
      gc->totalWave = waveNumber(leg.firstPlanet, leg.firstWave);
      gc->planet = leg.firstPlanet;
      gc->wave = leg.firstWave;
      GameController::hooks.saveCheckpoints(gc, leg.firstWave == 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app->profileManager->current().savegameExists[ProfileData::SAVEGAME_WAVE]);
    manager->client->quitReason = NetRole::QUIT_USER;
    for (int i = 0; i < 10 * FPS && app->activeNetManager; ++i) frame({});
    ASSERT_EQ(app->activeNetManager, nullptr) << "the game was not left";
  }

  int shots = 0;
};

// What one leg saw.
struct Record {
  std::vector<int> wavesInPlay;                         // totalWave at each entry of play
  std::map<int, std::set<const RuntimeClass*>> kinds;   // totalWave -> enemy classes seen
  std::map<int, std::map<const RuntimeClass*, std::set<int32_t>>> bosses;  // planet -> class -> UIDs
  std::vector<int> stacks;                              // stack numbers, in order
  std::map<int, std::vector<const RuntimeClass*>> scenes;  // stack -> scenes seen, in order
  std::set<int> watched, skippedScenes, skippedWhole;
  std::map<int, std::vector<int>> forcedClears;         // planet -> waves cleared with F8
  std::map<int, std::vector<double>> frameCosts;        // planet -> frame costs (ms)
  std::vector<std::string> mapMismatches;
  bool bEndCard = false;
};

TEST_P(CampaignTest, FliesThePlanetsToTheEndCard) {
  const Leg leg = GetParam();
  loadEverything();
  ASSERT_FALSE(HasFatalFailure());
  takeTheClock();
  // Drawn twice a simulated second, without filling pixels but for the screenshots: on the
  // software renderer the pixels are the cost (the frame costs printed leave them out).
  drawEvery = 15;
  bPeriodicPixels = false;
  createThePlayer();
  if (leg.continues()) {
    saveCheckpointFor(leg);
    ASSERT_FALSE(HasFatalFailure());
  }
  crtSrand(1);
  ContextNetManager* manager = startFromTheMenu(leg.continues() ? -1 : leg.difficulty);
  ASSERT_NE(manager, nullptr);
  if (leg.continues()) {
    const GameController* gc = rootOf(manager->server)->gameController;
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->planet, leg.firstPlanet) << "continued from the checkpoint";
    EXPECT_EQ(gc->wave, leg.firstWave);
    EXPECT_EQ(gc->difficulty, leg.difficulty);
  }

  Record seen;
  int lastState = -1, stateFrames = 0, lastPlanet = -1;
  int f7Cooldown = 0, endCardFrames = 0, mapCheckFrames = 0, stillFrames = 0;
  bool bShot = false;
  OverlayStack* lastStack = nullptr;
  int stackFrames = 0;
  const RuntimeClass* lastScene = nullptr;
  // Bounded: at most three simulated hours.
  for (int i = 0; i < 3 * 3600 * FPS; ++i) {
    MyRootObject* server = rootOf(manager->server);
    MyRootObject* client = rootOf(manager->client);
    if (!server || !client || !server->gameController || manager->state != ContextNetManager::PLAY) break;
    GameController* gc = server->gameController;
    if (gc->state >= GameFlow::GAME_OVER && gc->state <= GameFlow::GAME_OVER_BANNER) break;
    // Past the leg's last wave: a leg that ends inside a planet stops there; one that ends with
    // a planet stops at the next planet's title, after its story (the end-card after planet 12).
    const bool bPast = !leg.includes(gc->planet, gc->wave);
    if (bPast && (!leg.endsPlanet() || (gc->planet <= LAST_PLANET && gc->state == GameFlow::PLANET_TITLE))) break;
    // The state of the flow, on the server; a flow that stands still for ten minutes (in play or
    // in a story scene) has hung.
    if (++stillFrames > 10 * 60 * FPS) {
      ADD_FAILURE() << "stuck on planet " << gc->planet << " wave " << gc->wave << " in state " << gc->state;
      break;
    }
    if (gc->state != lastState) {
      stillFrames = 0;
      lastState = gc->state;
      stateFrames = 0;
      bShot = false;
      if (gc->state == GameFlow::WAVE_IN_PLAY && !bPast) {
        seen.wavesInPlay.push_back(gc->totalWave);
        EXPECT_EQ(gc->totalWave, waveNumber(gc->planet, gc->wave)) << "planet " << gc->planet << " wave " << gc->wave;
      }
      if (gc->state == GameFlow::PLANET_TITLE) mapCheckFrames = 2 * FPS;
    }
    ++stateFrames;
    if (gc->planet != lastPlanet) {
      lastPlanet = gc->planet;
      std::printf("campaign %s: planet %d\n", leg.name, gc->planet);
      std::fflush(stdout);
    }
    // After each planet's title the client holds what the server holds (within two seconds:
    // the client takes the server's calls a frame later).
    if (mapCheckFrames > 0) {
      if (objectsOf(manager->server) == objectsOf(manager->client)) {
        mapCheckFrames = 0;
      } else if (--mapCheckFrames == 0) {
        seen.mapMismatches.push_back(stringFormat("planet %d: %zu objects on the server, %zu on the client",
                                                  gc->planet, manager->server->objectMap.size(),
                                                  manager->client->objectMap.size()));
      }
    }
    // What the wave's builder made (the emitter's cargo included).
    const bool bInWave = gc->state >= GameFlow::WAVE_START && gc->state <= GameFlow::WAVE_CLEARED;
    if (!bPast && bInWave && gc->layerEnemies && stateFrames % 5 == 1) {
      walk(gc->layerEnemies, &Enemy::classRecord, [&](QovBase* o) {
        seen.kinds[gc->totalWave].insert(o->getClass());
        for (int p = 0; p <= LAST_PLANET; ++p)
          if (o->getClass() == BOSSES[p].kind.record || o->getClass() == &BossZidi::classRecord)
            seen.bosses[gc->planet][o->getClass()].insert(o->objectUID);
      });
    }

    // A story stack on the client: watched, skipped scene by scene, or closed whole.
    auto* stack = static_cast<OverlayStack*>(client->contextOverlay);
    if (stack && !stack->getClass()->isDerivedFrom(&OverlayStack::classRecord)) stack = nullptr;
    if (stack != lastStack) {
      lastStack = stack;
      stackFrames = 0;
      lastScene = nullptr;
      if (stack) seen.stacks.push_back(stack->stackId);
    }
    if (stack) {
      ++stackFrames;
      const int id = stack->stackId;
      ContextCutscene* scene = stack->currentScene();
      if (scene && scene->getClass() != lastScene) {
        stillFrames = 0;
        lastScene = scene->getClass();
        seen.scenes[id].push_back(lastScene);
        stackFrames = 1;
      }
      int hit = 0;
      if (id == OverlayStack::STACKS || id % 3 == 0) {
        seen.watched.insert(id);
      } else if (id % 3 == 1) {
        seen.skippedScenes.insert(id);
        if (stackFrames == FPS) hit = KEY_SPACE;
      } else {
        seen.skippedWhole.insert(id);
        if (stackFrames == FPS) hit = KEY_ESCAPE;
      }
      if (scene && scene->getClass() == &CutsceneTheEnd::classRecord) {
        seen.bEndCard = true;
        if (++endCardFrames > 3 * FPS) break;
      }
      frame({}, hit);
      continue;
    }

    // The pilot. Fire is tapped (three frames down, three up); the ship keeps to the bottom.
    std::vector<int> keys{KEY_DOWN};
    if (i % 6 < 3) keys.push_back(KEY_SPACE);
    int hit = 0;
    auto* me = static_cast<PlayerInfo*>(QovBase::fromLink(client->playerInfoList->firstChild));
    auto* serverMe = static_cast<PlayerInfo*>(QovBase::fromLink(server->playerInfoList->firstChild));
    PlayerObject* ship = me ? me->getShip() : nullptr;
    if (ship && client->gameController) {
      if (int stick = steer(client->gameController, ship->position)) keys.push_back(stick);
    }
    PlayerObject* serverShip = serverMe ? serverMe->getShip() : nullptr;
    if (f7Cooldown > 0) --f7Cooldown;
    const bool bPlay = gc->state == GameFlow::WAVE_IN_PLAY;
    if (serverMe && serverMe->lives < 3 && f7Cooldown == 0) {
      hit = KEY_F5;
      f7Cooldown = 3;
    } else if (serverShip && serverShip->weapon && serverShip->weapon->firepower < FIREPOWER_WANTED &&
               f7Cooldown == 0 && bPlay) {
      hit = KEY_F7;
      f7Cooldown = 3;
    }
    const bool bBossWave = gc->wave == gc->wavesPerPlanet[gc->planet] - 1;
    // In a long wave the pilot launches a missile every two seconds (F6 keeps a few in store).
    if (bPlay && !hit && stateFrames > 20 * FPS && stateFrames % (2 * FPS) == 0) hit = KEY_ENTER;
    if (bPlay && !hit && serverMe && serverMe->missiles < 2 && f7Cooldown == 0) {
      hit = KEY_F6;
      f7Cooldown = 3;
    }
    const int limit = (bBossWave ? 150 : 60) * FPS;
    if (bPlay && !hit && stateFrames == limit) {
      hit = KEY_F8;
      seen.forcedClears[gc->planet].push_back(gc->totalWave);
    }
    if (bPlay && bBossWave && !bShot && leg.difficulty == 2 &&
        (stateFrames == 6 * FPS || !gc->layerEnemies->firstChild)) {
      bShot = true;
      screenshot(gc->planet);
    }
    const int planet = gc->planet;
    const double cost = frame(keys, hit);
    if (!bPast) seen.frameCosts[planet].push_back(cost);
  }

  // A second for the client to take the server's last calls.
  for (int i = 0; i < FPS && rootOf(manager->client); ++i) frame({});
  MyRootObject* server = rootOf(manager->server);
  ASSERT_NE(server, nullptr) << "the session ended: " << manager->state;
  GameController* gc = server->gameController;
  ASSERT_NE(gc, nullptr);
  for (int over : {GameFlow::GAME_OVER, GameFlow::GAME_OVER_BANNER, GameFlow::FADE_AFTER_GAME_OVER})
    EXPECT_NE(gc->state, over) << "game over on planet " << gc->planet << " wave " << gc->wave;

  for (auto& [planet, costs] : seen.frameCosts) {
    std::string forced;
    for (int wave : seen.forcedClears[planet]) forced += " " + std::to_string(wave);
    std::string bosses;
    for (int p = 0; p <= LAST_PLANET; ++p) {
      const auto found = seen.bosses[planet].find(BOSSES[p].kind.record);
      if (found != seen.bosses[planet].end()) bosses += stringFormat(" %zu x %s", found->second.size(), BOSSES[p].kind.name);
    }
    if (seen.bosses[planet].count(&BossZidi::classRecord)) bosses += " and the BossZidi";
    std::printf("campaign %s: planet %2d: boss%s; %zu frames, median %.2f ms, worst %.2f ms; waves cleared with "
                "F8:%s\n",
                leg.name, planet, bosses.empty() ? " none" : bosses.c_str(), costs.size(), median(costs),
                *std::max_element(costs.begin(), costs.end()), forced.empty() ? " none" : forced.c_str());
  }
  if (seen.bEndCard) std::printf("campaign %s: the end-card (CutsceneTheEnd) reached\n", leg.name);

  // Every wave of the leg, in order.
  std::vector<int> expected;
  for (int p = leg.firstPlanet; p <= leg.lastPlanet; ++p)
    for (int w = 0; w < Leg::wavesOf(p); ++w)
      if (leg.includes(p, w)) expected.push_back(waveNumber(p, w));
  EXPECT_EQ(seen.wavesInPlay, expected);
  // Each wave made the enemies of its builder; each planet's boss is its class, as many times,
  // and no other planet's boss comes.
  for (int p = leg.firstPlanet; p <= leg.lastPlanet; ++p) {
    for (int w = 0; w < Leg::wavesOf(p); ++w) {
      if (!leg.includes(p, w)) continue;
      const int total = waveNumber(p, w);
      const std::optional<Kind> kind = signatureOf(p, w, total);
      const auto& kinds = seen.kinds[total];
      if (!kind) {
        EXPECT_TRUE(kinds.empty()) << "wave " << total << " is closed";
        continue;
      }
      EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [&](auto* c) { return c->isDerivedFrom(kind->record); }))
          << "wave " << total << " (planet " << p << ") made no " << kind->name;
    }
    const BossRow& boss = BOSSES[p];
    auto& bosses = seen.bosses[p];
    for (auto& [kind, uids] : bosses)
      EXPECT_TRUE(kind == boss.kind.record || (p == 12 && kind == &BossZidi::classRecord))
          << "planet " << p << ": a boss of another planet";
    if (!leg.includes(p, Leg::wavesOf(p) - 1)) {
      EXPECT_TRUE(bosses.empty()) << "planet " << p << ": a boss before the boss wave";
      continue;
    }
    EXPECT_EQ(bosses[boss.kind.record].size(), static_cast<size_t>(boss.count)) << "planet " << p << ": " << boss.kind.name;
    if (p == 12) {
      EXPECT_EQ(bosses[&BossZidi::classRecord].size(), 1u) << "the zidi that the broken shell lets out";
    }
  }
  // The stacks the leg passes, each played as the pilot chose, the watched ones whole: the
  // prologue's and each planet's before it is flown (none for a continued first planet), the
  // next planet's after a leg that ends with a planet, and the victory's after the last.
  std::vector<int> stacks;
  if (!leg.continues()) stacks.push_back(1);
  for (int p = std::max(leg.firstPlanet + (leg.continues() ? 1 : 0), 1); p <= leg.lastPlanet; ++p)
    stacks.push_back(p + 1);
  const bool bEndCard = leg.lastPlanet == LAST_PLANET && leg.endsPlanet();
  if (leg.endsPlanet()) stacks.push_back(bEndCard ? OverlayStack::STACKS : leg.lastPlanet + 2);
  std::vector<int> played;
  for (int id : seen.stacks)
    if (seen.watched.count(id) || seen.skippedScenes.count(id) || seen.skippedWhole.count(id)) played.push_back(id);
  EXPECT_EQ(played, stacks);
  for (int id : seen.watched) {
    std::vector<const RuntimeClass*> table;
    for (const OverlayStack::SceneEntry& entry : OverlayStack::sceneTable(id))
      table.push_back(RuntimeClassManager::getInstance()->findByHash(hashString(entry.className)));
    EXPECT_EQ(seen.scenes[id], table) << "stack " << id << " watched to its end";
  }
  for (int id : seen.skippedScenes) EXPECT_EQ(seen.scenes[id].size(), OverlayStack::sceneTable(id).size()) << id;
  EXPECT_EQ(seen.bEndCard, bEndCard) << "the end-card";
  EXPECT_TRUE(seen.mapMismatches.empty()) << seen.mapMismatches.front();

  // Leaving: the application deletes the running session, then the engine shuts down clean.
  app.reset();
  giveBackTheClock();
  full->shutdown();
  const std::string log = folder.logText();
  const size_t warning = log.find("WARNING");
  EXPECT_EQ(warning, std::string::npos) << log.substr(warning == std::string::npos ? 0 : warning, 2000);
  // With the debug lock open the engine lists what it still holds at the end: nothing.
  const std::vector<std::string> messages = folder.logMessages();
  const auto leaks = std::find(messages.begin(), messages.end(), "Qov::~Qov(): Objects still allocated (memory leaks?):");
  ASSERT_NE(leaks, messages.end());
  ASSERT_NE(leaks + 1, messages.end());
  EXPECT_EQ(*(leaks + 1), "Qov::~Qov(): Done. Clean exit.") << "still allocated at shutdown";
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos);
  if (leg.difficulty == 2 && shots > 0) {
    writeContactSheet();
    std::printf("campaign %s: screenshots and contact sheet in %s\n", leg.name, shotFolder().c_str());
  }
}

// The hardest difficulty in full, in short legs that run side by side (a planet each after the
// first, the last planet's waves and its boss apart); the other two difficulties each fly a
// stretch of their own.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignTest,
                         ::testing::Values(Leg{"Hardest0to1", 2, 0, 1}, Leg{"Hardest2", 2, 2, 2},
                                           Leg{"Hardest3", 2, 3, 3}, Leg{"Hardest4", 2, 4, 4},
                                           Leg{"Hardest5", 2, 5, 5}, Leg{"Hardest6", 2, 6, 6},
                                           Leg{"Hardest7", 2, 7, 7}, Leg{"Hardest8", 2, 8, 8},
                                           Leg{"Hardest9", 2, 9, 9}, Leg{"Hardest10", 2, 10, 10},
                                           Leg{"Hardest11", 2, 11, 11},
                                           Leg{"Hardest12Waves", 2, 12, 12, 0, 8},
                                           Leg{"Hardest12Boss", 2, 12, 12, 9, 9},
                                           Leg{"Easy0to1", 0, 0, 1}, Leg{"Easy2", 0, 2, 2},
                                           Leg{"Normal2", 1, 2, 2}, Leg{"Normal3", 1, 3, 3}),
                         [](const ::testing::TestParamInfo<Leg>& info) { return std::string(info.param.name); });

}  // namespace
