/*
 * Runs one game's shared state: the scene with its layers, progress counters, statistics, music
 * and messages. A public sender builds a small call object whose execute() runs the matching
 * local_ method on the peers its flags select, so game effects belong in the local_ methods. The
 * serving side ticks the rules and requests state changes; a new state value is replicated first
 * and then announced by a call that enters it. A joining peer gets the same data through
 * netReplicate, while save games use a shorter form that local_construct reads back. The scene
 * members are null until local_construct or netReplicate fills them.
 */
#include "game/GameController.h"

#include <vector>

#include "audio/QovAudio.h"
#include "audio/SoundStream.h"
#include "effects/DangerZoneBanner.h"
#include "effects/SafeZoneBanner.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ContextBlender.h"
#include "engine/ErrorManager.h"
#include "engine/PropertyBool.h"
#include "engine/PropertyContainer.h"
#include "engine/PropertyDWORD.h"
#include "engine/PropertyFloat.h"
#include "engine/PropertyInt.h"
#include "engine/PropertyPointer.h"
#include "engine/PropertyUString.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "frontend/RecordStream.h"
#include "game/CollisionCircle.h"
#include "game/CollisionCircleRef.h"
#include "game/ContextGameBackground.h"
#include "game/GameFlow.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "game/TextLayer.h"
#include "graphics/CameraMover.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/CollectibleGift.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/Weapon.h"

QOV_IMPLEMENT_HASHED_CLASS(GameController, Context);

// One set of hooks serves all controllers in the process. A hook may be unset, so the code here
// tests it before calling.
GameController::Hooks GameController::hooks;

// local_construct walks this table to create the layers, so its order fixes both the order of the
// scene's children and the order in which the layers are registered. Peers must agree on it, or
// the same UID would stand for different layers.
QovBase* GameController::* const GameController::drawingOrder[LAYER_COUNT] = {
    &GameController::layerCollectibles, &GameController::layerEnemyShots, &GameController::layerLowEffects,
    &GameController::layerEnemies,      &GameController::layerPlayerShots, &GameController::layerBeams,
    &GameController::layerShips,        &GameController::layerEffects};

namespace {

constexpr uint32_t BOTH_SIDES = RPC::EXECUTE_ON_SERVER | RPC::EXECUTE_ON_CLIENT;
constexpr int MESSAGE_MAX = 256;
constexpr int GAME_DOUBLE = 1;
constexpr int GAME_LAN = 2;
constexpr int PROGRESS_INDICATOR = 3;

NetRole* activeRole() { return QovNetwork::getActiveRole(); }

// Used twice with different results: a received call with another number fails its packet, while
// local_setMessage treats it as a fatal error.
bool isValidMessenger(int m) { return m == 1 || m == 2 || m == 3 || m == 8 || m == 9; }

// The settings record of the application, or null without one.
const HstRecord* settings() { return application ? application->hstRecord.get() : nullptr; }

// True only in a frame where the key is down now and the high bit of its previous state is clear,
// so holding a key gives one event and not one per frame.
bool keyWentDown(int k) { return qov->input && qov->input->isKeyDown(k) && !(qov->input->prevKeys[k] & 0x80); }
bool keyWentUp(int k) { return qov->input && !qov->input->isKeyDown(k) && (qov->input->prevKeys[k] & 0x80); }

// Base of the controller's calls: a received target must be a game controller.
class ControllerCall : public RPC {
  QOV_DECLARE_CLASS(ControllerCall)
public:
  // The default arguments let a call object be made empty and filled by serializeArgs. Unless a
  // derived call passes other flags, it executes on both sides.
  explicit ControllerCall(GameController* gc = nullptr, uint32_t flags = BOTH_SIDES) : RPC(flags) { target = gc; }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // Must pass before execute() runs, because gc() casts target without a check of its own. The
    // test is skipped when writing, and after a read error, when target may not have been filled.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&GameController::classRecord))
      p.fail("call on an object that is no game controller");
  }
  GameController* gc() const { return static_cast<GameController*>(target); }
};

class ControllerConstruct : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerConstruct)
public:
  using ControllerCall::ControllerCall;
  void execute() override { gc()->local_construct(); }
};

class ControllerStateChange : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerStateChange)
public:
  using ControllerCall::ControllerCall;
  void execute() override { gc()->local_onStateChange(); }
};

class ControllerSetMusic : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerSetMusic)
public:
  explicit ControllerSetMusic(GameController* gc = nullptr, int32_t m = 0) : ControllerCall(gc), music(m) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    p.doInt(music);
    // local_setMusic ends in a fatal error on an unknown number, so a bad number is stopped here
    // as a failed packet instead. The valid range is 0 to 7.
    if (!p.bWriting && (music < 0 || music >= GameController::MUSIC_COUNT)) p.fail("music number out of range");
  }
  void addPropertiesTo(PropertyContainer* c) override { c->add(new PropertyInt("", 0, &music)); }
  void execute() override { gc()->local_setMusic(music); }

  int32_t music;
};

class ControllerStopMusic : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerStopMusic)
public:
  explicit ControllerStopMusic(GameController* gc = nullptr, float s = 0.0f) : ControllerCall(gc), seconds(s) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    p.doFloat(seconds);
  }
  void addPropertiesTo(PropertyContainer* c) override { c->add(new PropertyFloat("", 0, &seconds)); }
  void execute() override { gc()->local_stopMusic(seconds); }

  float seconds;
};

class ControllerShakeScreen : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerShakeScreen)
public:
  // Runs on clients only, since shaking moves cameras and changes no game state.
  explicit ControllerShakeScreen(GameController* gc = nullptr, float s = 0.0f, float d = 0.0f)
      : ControllerCall(gc, RPC::EXECUTE_ON_CLIENT), strength(s), duration(d) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    p.doFloat(strength);
    p.doFloat(duration);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyFloat("", 0, &strength));
    c->add(new PropertyFloat("", 0, &duration));
  }
  void execute() override { gc()->local_shakeScreen(strength, duration); }

  float strength, duration;
};

// Lists x and y only; z is not exposed as a property.
void addVectorProperty(Vec3& v, PropertyContainer* c) {
  c->add(new PropertyFloat("x", 0, &v.x));
  c->add(new PropertyFloat("y", 0, &v.y));
}

class ControllerDamageAllTargets : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerDamageAllTargets)
public:
  // The mask travels as a signed integer because the packet and property types used here are
  // signed. execute() casts it back, so the bit pattern is unchanged, even with the top bit set.
  explicit ControllerDamageAllTargets(GameController* gc = nullptr, QovBase* s = nullptr, int32_t a = 0,
                                      uint32_t k = 0, const Vec3& p = Vec3())
      : ControllerCall(gc), source(s), amount(a), kindMask(static_cast<int32_t>(k)), position(p) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    p.doPointer2(source);
    p.doInt(amount);
    p.doInt(kindMask);
    p.doVector2(position);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyPointer("", 0, &source, &QovBase::classRecord));
    c->add(new PropertyInt("", 0, &amount));
    c->add(new PropertyInt("", 0, &kindMask));
    addVectorProperty(position, c);
  }
  void execute() override {
    gc()->local_damageAllTargets(source, amount, static_cast<uint32_t>(kindMask), position);
  }

  QovBase* source;
  int32_t amount, kindMask;
  Vec3 position;
};

class ControllerShowZoneBanner : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerShowZoneBanner)
public:
  explicit ControllerShowZoneBanner(GameController* gc = nullptr, const Vec3& p = Vec3(), float w = 0.0f,
                                    bool s = false)
      : ControllerCall(gc, RPC::EXECUTE_ON_CLIENT), position(p), width(w), bSafe(s) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    p.doVector2(position);
    p.doFloat(width);
    p.doBool(bSafe);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    addVectorProperty(position, c);
    c->add(new PropertyFloat("", 0, &width));
    c->add(new PropertyBool("", 0, &bSafe));
  }
  void execute() override { gc()->local_showZoneBanner(position, width, bSafe); }

  Vec3 position;
  float width;
  bool bSafe;
};

class ControllerSetMessage : public ControllerCall {
  QOV_DECLARE_CLASS(ControllerSetMessage)
public:
  explicit ControllerSetMessage(GameController* gc = nullptr, int32_t m = 0, int32_t id = 0,
                                const std::string& t = "", float s = 0.0f)
      : ControllerCall(gc, RPC::EXECUTE_ON_CLIENT), messenger(m), textId(id), text(t), seconds(s) {}
  void serializeArgs(Packet& p) override {
    ControllerCall::serializeArgs(p);
    serializeMessage(p);
  }
  // The message part shared with the player message; a received messenger or text id the
  // game does not have makes the call malformed.
  void serializeMessage(Packet& p) {
    // The order of these four fields is the wire format; writer and reader share this code, so a
    // change here alters both together.
    p.doInt(messenger);
    p.doInt(textId);
    p.doUString(text, MESSAGE_MAX);
    p.doFloat(seconds);
    if (p.bWriting || p.hasError()) return;
    // Only the upper bound of the text id matters: 0 and negative ids are legal and mean that the
    // literal text is shown.
    if (!isValidMessenger(messenger)) p.fail("unknown messenger");
    else if (textId >= Language::STRING_MAX) p.fail("text id out of range");
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyInt("", 0, &messenger));
    c->add(new PropertyInt("", 0, &textId));
    c->add(new PropertyUString("", 0, &text));
    c->add(new PropertyFloat("", 0, &seconds));
  }
  void execute() override { gc()->local_setMessage(messenger, textId, text, seconds); }

  int32_t messenger, textId;
  std::string text;
  float seconds;
};

class ControllerSendPlayerMessage : public ControllerSetMessage {
  QOV_DECLARE_CLASS(ControllerSendPlayerMessage)
public:
  explicit ControllerSendPlayerMessage(GameController* gc = nullptr, uint32_t host = 0, int32_t m = 0,
                                       int32_t id = 0, const std::string& t = "", float s = 0.0f)
      : ControllerSetMessage(gc, m, id, t, s), hostUID(host) {}
  void serializeArgs(Packet& p) override {
    // Calls the grandparent's version on purpose: going through ControllerSetMessage would put the
    // message fields before hostUID and then write them a second time below.
    ControllerCall::serializeArgs(p);
    p.doRawDWORD(hostUID);
    serializeMessage(p);
  }
  void addPropertiesTo(PropertyContainer* c) override {
    c->add(new PropertyDWORD("", 0, &hostUID));
    ControllerSetMessage::addPropertiesTo(c);
  }
  void execute() override { gc()->local_setPlayerMessage(hostUID, messenger, textId, text, seconds); }

  uint32_t hostUID;
};

// Creates, registers and attaches one object of the scene (inside the construct call, so every
// peer makes it under the same UID).
template <class T>
T* makeSceneObject(QovBase* parent, T* object) {
  // Registration comes before attaching, so the object already has its UID when the replicated
  // child call refers to it.
  THEROLE->registerObject(object, 0);
  parent->rpc_addChild(object);
  return object;
}

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ControllerCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS(ControllerConstruct, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerStateChange, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerSetMusic, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerStopMusic, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerShakeScreen, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerDamageAllTargets, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerShowZoneBanner, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerSetMessage, ControllerCall);
QOV_IMPLEMENT_HASHED_CLASS(ControllerSendPlayerMessage, ControllerSetMessage);

GameController::GameController() = default;

GameController::~GameController() {
  // The audio object can be absent, for example on a peer without sound, hence the test.
  if (qov->audio) qov->audio->restart();
  enemyCircles.deleteChildren();
  playerCircles.deleteChildren();
}

GameController* GameController::current() {
  MyRootObject* root = MyRootObject::get();
  return root ? root->gameController : nullptr;
}

// Returns a fresh vector of pointers, empty when there is no root or no player list. The records
// stay owned by the list, so the result should be used at once and not kept across frames.
std::vector<PlayerInfo*> GameController::playerRecords() {
  std::vector<PlayerInfo*> out;
  MyRootObject* root = MyRootObject::get();
  if (!root || !root->playerInfoList) return out;
  for (BasicLinkIterator it(root->playerInfoList); !it.bEnd; it.next())
    if (QovBase* o = QovBase::fromLink(it.current); o && o->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
      out.push_back(static_cast<PlayerInfo*>(o));
  return out;
}

// ---- construction

void GameController::local_construct() {
  // Only a starting value: a save game restored further down replaces it with the difficulty it
  // was played at.
  if (application && application->profileManager) difficulty = application->profileManager->current().difficulty;
  background = makeSceneObject(this, new ContextGameBackground());
  scene = makeSceneObject(this, new ContextBlender());
  // Without the hook hud stays null, which is why its users here test it first.
  if (hooks.createHud) hud = makeSceneObject(this, hooks.createHud());
  for (QovBase* GameController::*layer : drawingOrder) this->*layer = makeSceneObject(scene, new QovBase());

  ServerScope scope;
  // Clients stop here with the scene built. Restoring a save and choosing the first state belong
  // to the serving side, whose results reach the others by replication.
  if (scope.isClient) return;
  Packet* saved = nullptr;
  // Wave progress wins over a planet checkpoint; the checkpoint is looked up only when there is no
  // wave save.
  if ((saved = MyRootObject::savedGame(SAVE_WAVE_PROGRESS))) {
    MyRootObject::consolePrint("GameController::local_construct", "Restored wave progress...");
    serializeSavegame(SAVE_WAVE_PROGRESS, saved);
  } else if ((saved = MyRootObject::savedGame(SAVE_PLANET_CHECKPOINT))) {
    MyRootObject::consolePrint("GameController::local_construct", "Starting from planet checkpoint...");
    serializeSavegame(SAVE_PLANET_CHECKPOINT, saved);
  }
  // serializeSavegame marks a damaged save as failed and leaves the counters alone, so a corrupt
  // file ends up in state 1 like a new game. An intact one goes to state 4 after a delay of 3.0.
  if (saved && !saved->hasError())
    rpc_setStateDelayed(4, 3.0);
  else
    rpc_setStateDelayed(1, 0.0);
}

// ---- per frame

void GameController::tickContents(double time, double dt) {
  debugZoom();
  {
    // The inner block ends the server scope before the children tick below.
    ServerScope scope;
    if (!scope.isClient) {
      MyRootObject* root = MyRootObject::get();
      // Leaves the whole method and not just the block: on the serving side no child ticks and no
      // circle list is pruned until a player record exists.
      if (!root || !root->playerInfoList || !root->playerInfoList->firstChild) return;
      serverTick(dt);
    }
  }
  Context::tickContents(time, dt);
  pruneCircleList(&enemyCircles);
  pruneCircleList(&playerCircles);
}

void GameController::debugZoom() {
  if (qov->bDebugLocked) return;
  const int w = qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800;
  float z;
  // At a view width of 800, pressing F1 puts z at -800 and releasing it puts z at -400. In frames
  // without a change of the key the cameras are left alone.
  if (keyWentDown(KEY_F1))
    z = static_cast<float>(-w);
  else if (keyWentUp(KEY_F1))
    z = static_cast<float>(-(w / 2));
  else
    return;
  if (camera) camera->eye.z = z;
  // The scene's camera has to be a CameraMover for this cast; it is given the distance as its move
  // start, not as its eye position.
  if (scene && scene->camera) static_cast<CameraMover*>(scene->camera)->moveStart.z = z;
}

void GameController::serverTick(double dt) {
  // A wave counts as cleared when state 7 finds the enemy layer without children. An enemy that
  // must hold the wave open therefore has to be in this layer.
  if (state == 7 && layerEnemies && !layerEnemies->firstChild) rpc_setStateDelayed(8, 0.0);
  serveCheatKeys();
  checkOutOfLives();
  // Added without looking at the state, so time outside a wave in play goes into waveStats too.
  waveStats.playTime += dt;
}

void GameController::serveCheatKeys() {
  const HstRecord* hst = settings();
  NetRole* role = activeRole();
  // Cheats need the setting, an active role and a game type from 0 to 2; other types ignore the
  // keys even with the setting on.
  if (!hst || !hst->bAllowCheats || !role || role->gameType > GAME_LAN || role->gameType < 0) return;
  if (keyWentDown(KEY_F5)) {
    for (PlayerInfo* pi : playerRecords()) pi->setLives(pi->lives + 1);
    // Counts key presses, not players: F5 with two players gives each a life but raises the
    // counter by one. The counter is replicated and saved with the game.
    cheatCounter++;
  }
  if (keyWentDown(KEY_F6)) {
    for (PlayerInfo* pi : playerRecords()) pi->setMissiles(pi->missiles + 1);
    cheatCounter++;
  }
  if (keyWentDown(KEY_F7)) {
    spawnCheatPowerup();
    // With the debug lock closed F7 drops just the powerup. With it open it also raises the
    // firepower of each armed ship by one and drops a gift, still counted as one cheat.
    if (!qov->bDebugLocked) {
      for (PlayerInfo* pi : playerRecords())
        if (PlayerObject* ship = pi->getShip(); ship && ship->weapon)
          ship->setWeapon(ship->weapon->weaponType, ship->weapon->firepower + 1);
      spawnCheatGift();
    }
    cheatCounter++;
  }
  if (keyWentDown(KEY_F8)) {
    // The cleared-wave test has already run in this tick, so an emptied layer is noticed on the
    // next tick at the earliest.
    if (layerEnemies) layerEnemies->rpc_destroyChildren();
    cheatCounter++;
  }
}

namespace {

// A point above the top edge, anywhere across 90 % of the width (r1 drawn first).
Vec3 cheatDropPoint() {
  const float w = qov->pQovGraphics ? static_cast<float>(qov->pQovGraphics->viewWidth) : 800.0f;
  const float h = qov->pQovGraphics ? static_cast<float>(qov->pQovGraphics->viewHeight) : 600.0f;
  // The two draws are separate statements because C++ does not fix the order in which function
  // arguments are evaluated; drawn inside the Vec3 call, the same random sequence could give
  // different points.
  const float r1 = static_cast<float>(crtRand()) / 32768.0f;
  const float r2 = static_cast<float>(crtRand()) / 32768.0f;
  // In an 800 by 600 view x runs from -360 to just under 360, and y from 315 to just under 390,
  // where the top edge is at 300.
  return Vec3((r2 * 1.8f - 0.9f) * w * 0.5f, (r1 * 0.25f + 1.05f) * h * 0.5f, 0.0f);
}

}  // namespace

void GameController::spawnCheatPowerup() {
  CollectiblePowerup* item = new CollectiblePowerup();
  // Registered before the rpc_ calls below, which act on the object by way of the network. The
  // position is set by spawn before replication, so peers receive the item in its place.
  THEROLE->registerObject(item, 0);
  const Vec3 p = cheatDropPoint();
  item->spawn(p.x, p.y, 0.0f);
  item->rpc_netPostReplicate();
  item->rpc_netPostSpawn();
  // Assumes local_construct has made the layer; there is no null test.
  layerCollectibles->rpc_addChild(item);
}

void GameController::spawnCheatGift() {
  CollectibleGift* item = new CollectibleGift();
  THEROLE->registerObject(item, 0);
  const Vec3 p = cheatDropPoint();
  // The kind is 0 to 6 and is drawn after the two numbers of the drop point, so reordering these
  // lines changes the random sequence.
  item->spawn(crtRand() % 7, p.x, p.y, 0.0f);
  item->rpc_netPostReplicate();
  item->rpc_netPostSpawn();
  layerCollectibles->rpc_addChild(item);
}

void GameController::checkOutOfLives() {
  // Losing all players ends the game from these three states only; elsewhere the check waits until
  // one of them is reached.
  if (state != 7 && state != 8 && state != 10) return;
  for (PlayerInfo* pi : playerRecords())
    if (!pi->bOutOfLives) return;
  rpc_setStateDelayed(13, 0.0);
}

void GameController::pruneCircleList(QovBase* list) {
  BasicLink* next = nullptr;
  for (BasicLink* l = list->firstChild; l; l = next) {
    // Read before destroy(), since the link cannot be used afterwards.
    next = l->next;
    // Removal takes two passes: an entry whose circle is gone is marked dead in one and destroyed
    // in the next. Code walking the lists in between must expect get() to return null.
    if (l->bDead)
      l->destroy();
    else if (!static_cast<CollisionCircleRef*>(l)->get())
      l->bDead = 1;
  }
}

// ---- drawing and states

void GameController::renderContents() {
  NetRole* role = activeRole();
  // In a double game the extra local client draws its HUD alone, leaving the scene to the other
  // client's pass.
  if (role && role->gameType == GAME_DOUBLE && role->bExtraLocalClient) {
    if (hud) hud->frameRender();
    return;
  }
  Context::renderContents();
  // Comes after the context's own contents, so the debug view lies on top of them.
  if ((qov->debugLevel & 0x100) && hooks.renderDebugView) hooks.renderDebugView(this);
}

void GameController::onStateChanged() {
  // The value has to go first: local_onStateChange on the receiving peer enters whatever its own
  // state member holds, so the reverse order would enter the old state again.
  rpc_setState(state);
  sendStateChange();
}

void GameController::local_onStateChange() {
  if (hooks.onStateChange)
    hooks.onStateChange(this);
  else
    GameFlow(this).enter(state);
}

// ---- queries

void GameController::countStat(int32_t CareerStats::* counter, int32_t n) {
  if (!isBetweenWaves()) {
    waveStats.*counter += n;
    return;
  }
  // A record carrying just this one counter lets add() do the merging. A count of 1 between waves
  // thus reaches the planet and game totals and leaves waveStats alone.
  CareerStats late;
  late.*counter = n;
  planetStats.add(late);
  gameStats.add(late);
}

bool GameController::isBetweenWaves() const {
  // A flow state added between two waves must be listed here; otherwise its counts go into
  // waveStats.
  switch (state) {
    case GameFlow::NEW_GAME:
    case GameFlow::PLANET_CUTSCENE:
    case GameFlow::ARRIVAL:
    case GameFlow::PLANET_TITLE:
    case GameFlow::BOOKKEEPING:
    case GameFlow::PLANET_TIPS:
    case GameFlow::FADE_BEFORE_CUTSCENE: return true;
    default: return false;
  }
}

// Waves count from 0: planet 0 has one wave, so wave 0 is its last, while on planet 1 it is wave
// 9. The planet test guards the array index, as netReplicate accepts a planet number without a
// range check.
bool GameController::isLastWave() const { return planet >= 0 && planet < PLANETS && wave == wavesPerPlanet[planet] - 1; }
bool GameController::isSecondToLastWave() const {
  return planet >= 0 && planet < PLANETS && wave == wavesPerPlanet[planet] - 2;
}

bool GameController::isWaveProgressShown() const {
  // The health total is among the few statistics that netReplicate sends, so clients can answer
  // this too.
  if (state != GameFlow::WAVE_IN_PLAY || waveStats.enemyHealthSpawned < 1) return false;
  if (isLastWave()) return true;
  return application && application->profileManager &&
         application->profileManager->current().isUnlockableActive(PROGRESS_INDICATOR);
}

bool GameController::areTipsEnabled() const {
  NetRole* role = activeRole();
  const HstRecord* hst = settings();
  return role && role->gameType == NetRole::GAME_LOCAL && hst && hst->bInGameHelp;
}

// ---- music

SoundStream* GameController::musicEnum2SoundStream(int music) {
  static const char* const names[MUSIC_COUNT] = {nullptr,          "musicGame1", "musicGame2", "musicGame3",
                                                  "musicBossFight", "musicZidi",  "musicWin",   "musicTheme"};
  // Guards the index into the name table. Entry 0 has no name and gives null, meaning no song.
  if (music < 0 || music >= MUSIC_COUNT) QOV_ERROR("Should not be here.");
  if (!names[music]) return nullptr;
  return static_cast<SoundStream*>(qov->resourceManager->find(names[music], true));
}

void GameController::local_setMusic(int m) {
  musicEnum2SoundStream(m);  // an unknown number is fatal on every peer
  // Set before the scope test, so a server that plays nothing still knows the current song and can
  // replicate it to a joining client.
  music = m;
  ClientScope scope;
  if (scope.isServer) return;
  const HstRecord* hst = settings();
  NetRole* role = activeRole();
  // The extra local client shares the machine's sound with the first one and stays silent, so a
  // song is not started twice.
  if ((hst && !hst->bInGameMusic) || (role && role->bExtraLocalClient) || !qov->audio) return;
  qov->audio->playMusic(musicEnum2SoundStream(m));
}

void GameController::local_stopMusic(float seconds) {
  {
    ClientScope scope;
    if (!scope.isServer && qov->audio) qov->audio->fadeMusic(0.0f, seconds);
  }
  // Cleared on all executing peers as soon as the fade begins; a client that joins later then does
  // not start the song that was stopped.
  music = 0;
}

// Starts the replicated song on this peer without sending a call, which would restart it for the
// others.
void GameController::netPostReplicate() { local_setMusic(music); }

// ---- effects of the calls

void GameController::local_shakeScreen(float strength, float duration) {
  // The HUD is left out, so its text stays still while backdrop and scene shake together.
  for (Context* c : {static_cast<Context*>(background), static_cast<Context*>(scene)})
    if (c && c->camera) static_cast<CameraMover*>(c->camera)->shake(strength, duration);
}

void GameController::local_damageAllTargets(QovBase* source, int32_t amount, uint32_t kindMask, const Vec3& p) {
  GameObject* previous = nullptr;
  for (BasicLinkIterator it(&enemyCircles); !it.bEnd; it.next()) {
    CollisionCircle* circle = static_cast<CollisionCircleRef*>(it.current)->get();
    if (!circle || !circle->bEnabled || !circle->owner || circle->owner->bInactive) continue;
    // Gives an owner with several circles one hit, comparing with the previous owner only. In the
    // order A, A, B both A and B are hit once; this relies on an owner's circles being next to
    // each other in the list.
    if (circle->owner == previous) continue;
    previous = circle->owner;
    circle->damageOwner(source, amount, kindMask, p.x, p.y, p.z);
  }
}

void GameController::say(int kind, const std::string& text, double seconds) {
  NetRole* role = activeRole();
  // Speech exists in solo games only. Without a root, a player record or a ship the line is
  // dropped silently.
  if (!role || role->gameType != NetRole::GAME_LOCAL) return;
  MyRootObject* root = MyRootObject::get();
  PlayerInfo* pi = root ? root->findSoloPlayerInfo() : nullptr;
  if (PlayerObject* ship = pi ? pi->getShip() : nullptr) ship->say(kind, text, seconds);
}

void GameController::local_setMessage(int messenger, int textId, const std::string& text, float seconds) {
  if (!isValidMessenger(messenger)) QOV_ERROR("Unknown messenger.");
  // A missing HUD or hook drops the message without an error, which is normal on a peer that shows
  // none.
  TextLayer* line = hooks.messageLine && hud ? hooks.messageLine(hud, messenger) : nullptr;
  if (!line) return;
  // An id of 1 or more wins over the text and is looked up on the peer that shows it, so each
  // player can read it in their own language.
  line->setText(textId >= 1 ? std::string(qov->language->get(textId)) : text, seconds);
}

void GameController::local_setPlayerMessage(uint32_t hostUID, int messenger, int textId, const std::string& text,
                                            float seconds) {
  NetRole* role = activeRole();
  // Clients executing the call compare the host with their own role, and those that do not match
  // ignore it.
  if (role && role->hostUID == hostUID) local_setMessage(messenger, textId, text, seconds);
}

void GameController::local_showZoneBanner(const Vec3& position, float width, bool bSafe) {
  // The casts cut towards zero: 12.7 becomes 12 and -12.7 becomes -12.
  const float x = static_cast<float>(static_cast<int>(position.x));
  const float y = static_cast<float>(static_cast<int>(position.y));
  QovBase* banner = bSafe ? static_cast<QovBase*>(new SafeZoneBanner(x, y, 0.0f, width))
                          : static_cast<QovBase*>(new DangerZoneBanner(x, y, 0.0f, width));
  // A plain local append, not rpc_addChild: each client runs this call itself, so a replicated
  // attach would add further banners.
  layerLowEffects->appendChild(banner);
}

// ---- senders

void GameController::construct() { ControllerConstruct(this).call(); }
// Like the other senders, it builds a temporary call and sends it; the work is done in the local_
// method of the same purpose.
void GameController::sendStateChange() { ControllerStateChange(this).call(); }
void GameController::setMusic(int m) { ControllerSetMusic(this, m).call(); }
void GameController::stopMusic(float seconds) { ControllerStopMusic(this, seconds).call(); }
void GameController::shakeScreen(float strength, float duration) {
  ControllerShakeScreen(this, strength, duration).call();
}
void GameController::damageAllTargets(QovBase* source, int32_t amount, uint32_t kindMask, const Vec3& p) {
  ControllerDamageAllTargets(this, source, amount, kindMask, p).call();
}
void GameController::showZoneBanner(const Vec3& p, float width, bool bSafe) {
  ControllerShowZoneBanner(this, p, width, bSafe).call();
}
void GameController::setMessage(int messenger, int textId, const std::string& text, float seconds) {
  ControllerSetMessage(this, messenger, textId, text, seconds).call();
}
void GameController::sendPlayerMessage(uint32_t hostUID, int messenger, int textId, const std::string& text,
                                       float seconds) {
  ControllerSendPlayerMessage(this, hostUID, messenger, textId, text, seconds).call();
}

// ---- replication and save games

void GameController::netReplicate(Packet& p) {
  QovBase::netReplicate(p);
  StateBase::netSerialize(p);
  // The typed members cannot bind to a QovBase pointer reference, so they pass through this array.
  // When reading, the members are assigned from it only after the checks below.
  QovBase* refs[11] = {background,      scene,           hud,          layerEnemyShots,
                       layerCollectibles, layerLowEffects, layerEnemies, layerPlayerShots,
                       layerBeams,      layerShips,      layerEffects};
  for (QovBase*& r : refs) p.doPointer2(r);
  p.doInt(totalWave);
  p.doInt(planet);
  p.doInt(wave);
  p.doInt(difficulty);
  p.doBytes(&waveProgress, 4);
  p.doBytes(&planetProgress, 4);
  p.doInt(music);
  p.doInt(cheatCounter);
  p.doInt(waveStats.enemyHealthSpawned);
  p.doInt(waveStats.damageDealt);
  if (p.bWriting) return;
  if (difficulty < 0 || difficulty > 2) p.fail("difficulty out of range");
  if (music < 0 || music >= MUSIC_COUNT) p.fail("music number out of range");
  // After a failure the object pointers keep their old values, and difficulty and music fall back
  // to 0, so later uses of them as an index stay in range.
  if (p.hasError()) {
    difficulty = 0;
    music = 0;
    return;
  }
  background = static_cast<ContextGameBackground*>(refs[0]);
  scene = static_cast<ContextBlender*>(refs[1]);
  hud = static_cast<Context*>(refs[2]);
  // Must follow the order of refs from index 3 on: for example, i = 3 puts refs[6] into
  // layerEnemies.
  QovBase** layerMembers[8] = {&layerEnemyShots, &layerCollectibles, &layerLowEffects, &layerEnemies,
                               &layerPlayerShots, &layerBeams, &layerShips, &layerEffects};
  for (int i = 0; i < 8; i++) *layerMembers[i] = refs[3 + i];
}

namespace {

// A statistics record as its stored byte image, in the packet's direction.
void doStatsRecord(Packet& p, CareerStats& stats) {
  // Cleared first, so bytes the record does not write are stored as zero and not as stack
  // contents.
  uint8_t image[CareerStats::STORED_SIZE] = {};
  if (p.bWriting) {
    RecordStream out(image, sizeof image, true);
    stats.serialize(out);
  }
  p.doBytes(image, sizeof image);
  // A failed read leaves stats as it was; only a complete image is unpacked.
  if (p.bWriting || p.hasError()) return;
  RecordStream in(image, sizeof image);
  stats.serialize(in);
}

}  // namespace

void GameController::serializeSavegame(int mode, Packet* p) {
  // Both directions go through a copy; a read copy is kept only when it is whole and in range,
  // so a damaged save game cannot leave the game with counters it cannot play.
  int32_t tw = totalWave, pl = planet, wv = wave, df = difficulty, cheats = cheatCounter;
  float wp = waveProgress, pp = planetProgress;
  CareerStats ps = planetStats, gs = gameStats;
  // This sequence is the save format. Inserting or moving a field makes existing saves read
  // wrongly.
  p->doInt(tw);
  p->doInt(pl);
  p->doInt(wv);
  p->doInt(df);
  p->doBytes(&wp, 4);
  p->doBytes(&pp, 4);
  p->doInt(cheats);
  if (mode == SAVE_WAVE_PROGRESS) {
    doStatsRecord(*p, ps);
    doStatsRecord(*p, gs);
  }
  if (p->bWriting || p->hasError()) return;
  // The order of the tests matters, since pl must be proven in range before it indexes
  // wavesPerPlanet. Planet 0 accepts wave 0 only; planet 3 accepts 0 to 9, so wave 10 is refused.
  if (pl < 0 || pl >= PLANETS || wv < 0 || wv >= wavesPerPlanet[pl] || df < 0 || df > 2 || cheats < 0 || tw < 0) {
    // local_construct tests this error afterwards and then starts a new game.
    p->fail("Corrupted saved game.");
    return;
  }
  totalWave = tw;
  planet = pl;
  wave = wv;
  difficulty = df;
  waveProgress = wp;
  planetProgress = pp;
  cheatCounter = cheats;
  // A planet checkpoint carries no statistics, so both records keep their present values in that
  // mode.
  if (mode == SAVE_WAVE_PROGRESS) {
    planetStats = ps;
    gameStats = gs;
  }
}
