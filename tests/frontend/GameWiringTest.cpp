#include "frontend/GameWiring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BasicLinkIterator.h"
#include "engine/TimeKeeper.h"
#include "enemies/Enemy.h"
#include "frontend/ContextManager.h"
#include "frontend/ContextSoloMenu.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MousePointer.h"
#include "frontend/ProfileData.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextNetManager.h"
#include "game/CollisionCircle.h"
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
#include "platform/d3d8/d3d8.h"
#include "platform/win32/CRandom.h"
#include "support/SteppedArchiveGame.h"
#include "weapons/PlayField.h"

namespace {

// Key codes the scripted player uses (the settings record's defaults for player 1).
enum { KEY_ESCAPE = 1, KEY_SPACE = 57, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208 };
// The engine generator's seed for the solo game (the shared generator is seeded from it).
constexpr uint32_t kSeed = 1;

// Where the object of play of `kind` anywhere below `layer` that passes `wanted` is drawn
// (its world transform), horizontally nearest to x; kept in `best` across the walk.
template <class Wanted>
void nearestInLayer(QovBase* layer, const RuntimeClass* kind, float x, std::optional<Vec3>& best, Wanted wanted) {
  for (BasicLinkIterator it(layer); !it.bEnd; it.next()) {
    QovBase* object = QovBase::fromLink(it.current);
    if (object->firstChild) nearestInLayer(object, kind, x, best, wanted);
    if (!object->getClass()->isDerivedFrom(kind)) continue;
    auto* candidate = static_cast<GameObject*>(object);
    const Vec3 at(candidate->xform._41, candidate->xform._42, 0.0f);
    if (wanted(*candidate, at) && (!best || std::fabs(at.x - x) < std::fabs(best->x - x))) best = at;
  }
}

// Only what a shot can hit: carriers and emitters have no enabled circle.
bool isHittable(GameObject& object) {
  const CollisionCircle* circle = object.firstCircle();
  return circle && circle->bEnabled;
}

// The scripted pilot's stick, from what the client shows: away from an enemy shot or a low
// enemy coming down on the ship, else under the nearest enemy that can be hit; 0 when the
// ship is where it wants to be.
int steer(const GameController* gc, const Vec3& ship) {
  auto above = [&](float width, float height) {
    return [&ship, width, height](GameObject& object, const Vec3& at) {
      return std::fabs(at.x - ship.x) < width && at.y > ship.y - 30.0f && at.y < ship.y + height &&
             (object.getClass()->isDerivedFrom(&Enemy::classRecord) ? isHittable(object) : true);
    };
  };
  std::optional<Vec3> threat, target;
  nearestInLayer(gc->layerEnemyShots, &GameObject::classRecord, ship.x, threat, above(70.0f, 280.0f));
  nearestInLayer(gc->layerEnemies, &Enemy::classRecord, ship.x, threat, above(80.0f, 140.0f));
  if (threat) {
    const bool bLeft = ship.x > 330.0f || (ship.x > -330.0f && threat->x > ship.x);
    return bLeft ? KEY_LEFT : KEY_RIGHT;
  }
  nearestInLayer(gc->layerEnemies, &Enemy::classRecord, ship.x, target,
                 [](GameObject& enemy, const Vec3&) { return isHittable(enemy); });
  if (!target || std::fabs(target->x - ship.x) < 12.0f) return 0;
  return target->x < ship.x ? KEY_LEFT : KEY_RIGHT;
}

// The real start-up on the generated archive, with a hand-moved clock for play.
class GameWiringTest : public SteppedArchiveGame {};

TEST_F(GameWiringTest, StartupFillsEveryHookOfTheGame) {
  const GameController::Hooks& gc = GameController::hooks;
  EXPECT_NE(gc.showOverlayStack, nullptr);
  EXPECT_NE(gc.setFadeTarget, nullptr);
  EXPECT_NE(gc.recordGameEnd, nullptr);
  EXPECT_NE(gc.saveCheckpoints, nullptr);
  EXPECT_NE(gc.awardMedals, nullptr);
  EXPECT_NE(gc.createHud, nullptr);
  EXPECT_NE(gc.messageLine, nullptr);
  EXPECT_NE(gc.renderDebugView, nullptr);
  EXPECT_EQ(gc.onStateChange, &GameWiring::enterFlowState) << "the real game runs its own flow";
  EXPECT_NE(PlayerInfo::hooks.showNotice, nullptr);
  EXPECT_NE(PlayerInfo::hooks.pointerPosition, nullptr);
  EXPECT_NE(MyRootObject::hooks.loadSavegame, nullptr);
  EXPECT_NE(PlayField::hooks.currentProfile, nullptr);
  EXPECT_NE(Enemy::unlockableActive, nullptr);

  // The fade target is the root context's screen wipe; the pointer is its mouse pointer.
  gc.setFadeTarget(1.0f);
  EXPECT_FLOAT_EQ(root->screenWipe->target, 1.0f);
  gc.setFadeTarget(0.0f);
  EXPECT_FLOAT_EQ(root->screenWipe->target, 0.0f);
  ASSERT_NE(root->mousePointer, nullptr);
  root->mousePointer->setPosition(-120.0f, 45.0f, 0.0f);
  Vec3 pointer = PlayerInfo::hooks.pointerPosition();
  EXPECT_FLOAT_EQ(pointer.x, -120.0f);
  EXPECT_FLOAT_EQ(pointer.y, 45.0f);

  // The current profile: none until one has a name, then the selected one.
  EXPECT_EQ(PlayField::hooks.currentProfile(), nullptr);
  app->profileManager->createProfile("Ada");
  app->profileManager->createProfile("Bo");
  app->profileManager->currentProfile = 1;
  ProfileData* current = PlayField::hooks.currentProfile();
  ASSERT_NE(current, nullptr);
  EXPECT_STREQ(current->getName().c_str(), "Bo");
  EXPECT_FALSE(Enemy::isUnlockableActive(1)) << "unlockables belong to a running solo game";

  // Without the application the hooks do nothing.
  app.reset();
  EXPECT_EQ(PlayField::hooks.currentProfile(), nullptr);
  GameController::hooks.setFadeTarget(1.0f);
  Vec3 none = PlayerInfo::hooks.pointerPosition();
  EXPECT_FLOAT_EQ(none.x, 0.0f);
}

TEST_F(GameWiringTest, SettingsFlowIntoTheSessionAndTheControls) {
  // The record's defaults differ from the players' built-in ones: fire on space, missile on
  // Enter for player 1; fire on left shift, missile on left control, down on X for player 2.
  applySettings();
  const PlayerInfo::ControlSettings& controls = PlayerInfo::controlSettings;
  struct Case {
    int player;
    int PlayerInfo::KeyBindings::* key;
    int action;
  } cases[] = {{0, &PlayerInfo::KeyBindings::up, HstRecord::KEY_UP},
               {0, &PlayerInfo::KeyBindings::down, HstRecord::KEY_DOWN},
               {0, &PlayerInfo::KeyBindings::left, HstRecord::KEY_LEFT},
               {0, &PlayerInfo::KeyBindings::right, HstRecord::KEY_RIGHT},
               {0, &PlayerInfo::KeyBindings::fire, HstRecord::KEY_FIRE},
               {0, &PlayerInfo::KeyBindings::missile, HstRecord::KEY_MISSILE},
               {1, &PlayerInfo::KeyBindings::down, HstRecord::KEY_DOWN},
               {1, &PlayerInfo::KeyBindings::fire, HstRecord::KEY_FIRE},
               {1, &PlayerInfo::KeyBindings::missile, HstRecord::KEY_MISSILE}};
  EXPECT_EQ(controls.keys[0].fire, KEY_SPACE);
  EXPECT_EQ(controls.keys[0].missile, 28);
  EXPECT_EQ(controls.keys[1].fire, 42);
  EXPECT_EQ(controls.keys[1].down, 45);
  HstRecord& record = *app->hstRecord;
  for (int i = 0; i < HstRecord::KEY_COUNT; ++i) record.keyBindings[i] = 100 + i;
  record.controlSensitivity = 4;
  record.bSwapMouseButtons = 1;
  record.masterServerAddress = NetAddress(0x0A000001, 4000);
  record.maxPlayers = 3;
  record.netSearchRange = 1;
  std::strcpy(record.netKeyword, "meteor");
  record.location[0] = 0.25f;
  record.location[1] = 0.5f;
  record.location[2] = -0.75f;
  app->profileManager->createProfile("Ada");
  app->profileManager->currentProfile = 0;
  applySettings();
  for (const Case& c : cases)
    EXPECT_EQ(controls.keys[c.player].*c.key, 100 + c.action + c.player) << c.player << " " << c.action;
  EXPECT_EQ(controls.sensitivity, 4);
  EXPECT_TRUE(controls.bSwapMouseButtons);
  EXPECT_EQ(ContextNetManager::playerName, "Ada");
  EXPECT_TRUE(ContextNetManager::masterServerAddress == NetAddress(0x0A000001, 4000));
  EXPECT_EQ(ContextNetManager::maxPlayers, 3);
  EXPECT_EQ(ContextNetManager::searchRange, 1);
  EXPECT_EQ(ContextNetManager::keyword, "meteor");
  EXPECT_FLOAT_EQ(ContextNetManager::location.x, 0.25f);
  EXPECT_FLOAT_EQ(ContextNetManager::location.y, 0.5f);
  EXPECT_FLOAT_EQ(ContextNetManager::location.z, -0.75f);
}

// A whole solo game in one process: the real archive loaded by the real Loader, a solo game
// started from the solo menu, the cut-scenes skipped with Escape, and a scripted player who taps
// fire, dodges and chases enemies through the prologue and planet 1's first waves; then the
// application and the engine shut down with no warning and no object left.
TEST_F(GameWiringTest, ASoloGamePlaysThroughTheFirstWaves) {
  loadEverything();
  ASSERT_FALSE(HasFatalFailure());
  takeTheClock();
  // The game's shared generator is seeded from the engine's: the same game on every run.
  crtSrand(kSeed);
  app->profileManager->createProfile("Ada");
  app->profileManager->createProfile("Cleo");
  app->profileManager->currentProfile = 1;

  auto* menu = new ContextSoloMenu;
  root->addContext(menu);
  frame(1.0 / 30.0, {});
  menu->pNextButton->bClicked = 1;
  frame(1.0 / 30.0, {});
  ContextNetManager* manager = app->activeNetManager;
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(ContextNetManager::playerName, "Cleo") << "the session takes the current profile";
  for (int i = 0; i < 300 && manager->state != ContextNetManager::PLAY; ++i) frame(1.0 / 30.0, {});
  ASSERT_EQ(manager->state, ContextNetManager::PLAY);
  EXPECT_EQ(root->getTopContext(), manager);

  auto rootOf = [](NetRole* role) { return role ? static_cast<MyRootObject*>(role->root) : nullptr; };
  int overlaysSeen = 0, overlaysSkipped = 0;
  Context* lastOverlay = nullptr;
  double overlayTime = 0.0;
  const double dt = 1.0 / 30.0;
  // Bounded: at most twenty simulated minutes.
  for (int i = 0; i < 36000; ++i) {
    MyRootObject* server = rootOf(manager->server);
    MyRootObject* client = rootOf(manager->client);
    if (!server || !client || manager->state != ContextNetManager::PLAY) break;
    GameController* gc = server->gameController;
    if (gc && (gc->totalWave >= 3 || gc->state >= GameFlow::GAME_OVER)) break;
    Context* overlay = client->contextOverlay;
    if (overlay != lastOverlay) {
      if (overlay) ++overlaysSeen;
      if (lastOverlay && !overlay) ++overlaysSkipped;
      lastOverlay = overlay;
      overlayTime = 0.0;
    }
    int hit = 0;
    if (overlay) {
      overlayTime += dt;
      // The player watches a moment, then presses Escape once a second until the scenes go.
      if (overlayTime > 1.0 && int(overlayTime / dt) % 30 == 0) hit = KEY_ESCAPE;
      frame(dt, {}, hit);
      continue;
    }
    // Fire is tapped (three frames down, three up), which fires faster than holding it.
    // The ship keeps to the bottom, where shots take longest to arrive.
    std::vector<int> keys{KEY_DOWN};
    if (i % 6 < 3) keys.push_back(KEY_SPACE);
    auto* me = static_cast<PlayerInfo*>(QovBase::fromLink(client->playerInfoList->firstChild));
    PlayerObject* ship = me ? me->getShip() : nullptr;
    if (ship && client->gameController) {
      if (int stick = steer(client->gameController, ship->position)) keys.push_back(stick);
    }
    frame(dt, keys);
  }

  // A second for the client to take the server's last calls.
  for (int i = 0; i < 30 && rootOf(manager->client); ++i) frame(dt, {});
  MyRootObject* server = rootOf(manager->server);
  ASSERT_NE(server, nullptr) << "the session ended: " << manager->state;
  GameController* gc = server->gameController;
  ASSERT_NE(gc, nullptr);
  EXPECT_GE(overlaysSeen, 1) << "the opening cut-scenes";
  EXPECT_GE(overlaysSkipped, 1);
  EXPECT_GE(gc->totalWave, 3) << "planet " << gc->planet << " wave " << gc->wave << " state " << gc->state;
  EXPECT_GE(gc->planet, 1);
  EXPECT_GT(gc->gameStats.enemiesKilled, 0);
  EXPECT_GT(gc->gameStats.shotsFired, 0);
  auto* player = static_cast<PlayerInfo*>(QovBase::fromLink(server->playerInfoList->firstChild));
  ASSERT_NE(player, nullptr);
  EXPECT_GT(player->score, 0);
  GameController* clientGc = rootOf(manager->client)->gameController;
  ASSERT_NE(clientGc, nullptr);
  EXPECT_EQ(clientGc->totalWave, gc->totalWave) << "the client follows the server";
  EXPECT_NE(clientGc->hud, nullptr);

  // Leaving: the application deletes the running session, then the engine shuts down clean.
  app.reset();
  giveBackTheClock();
  full->shutdown();
  const std::string log = folder.logText();
  for (const char* unwanted : {"WARNING", "Objects still allocated"}) {
    const size_t at = log.find(unwanted);
    EXPECT_EQ(at, std::string::npos) << log.substr(at == std::string::npos ? 0 : at, 2000);
  }
  EXPECT_NE(log.find("Done. Clean exit."), std::string::npos);
}

}  // namespace
