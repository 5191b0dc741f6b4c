/*
 * Keeps one player's record: identity, ship, score, lives, food, missiles and controls. The public
 * setters wrap their arguments in small call objects, whose execute() writes the field or runs the
 * matching local_ method; state calls are flagged for server and clients, controls and chat for
 * the server alone. On the owning client each tick gathers keys and mouse into a running motion
 * total and sends the change on network steps. The server turns what arrives into per-frame motion
 * and press edges, and rewards quick kills. Added points drive the extra-life schedule, and a save
 * game restores the counters through the same setters.
 */
#include "game/PlayerInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/Sound.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "frontend/GameApplication.h"
#include "frontend/ProfileManager.h"
#include "frontend/remapClamped.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerMotionSample.h"
#include "game/PlayerObject.h"
#include "graphics/ResourceManager.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/ClientScope.h"
#include "net/NetConnection.h"
#include "net/NetRole.h"
#include "net/Node.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"

QOV_IMPLEMENT_HASHED_CLASS(PlayerInfo, QovBase);
QOV_IMPLEMENT_HASHED_CLASS(PlayerMotionSample, QovBase);

PlayerInfo::ControlSettings PlayerInfo::controlSettings;
PlayerInfo::Hooks PlayerInfo::hooks;

namespace {

// Scores and thresholds stop at the ends of their 32-bit range instead of wrapping.
int32_t saturatedScore(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

constexpr uint32_t FLAGS_ALL = RPC::EXECUTE_ON_SERVER | RPC::EXECUTE_ON_CLIENT;
// FLAGS_ALL lacks CLIENT_MAY_CALL, so only the calls built with this set, controls and chat, are
// open to clients. They run on the server alone, which passes results on through other calls.
constexpr uint32_t FLAGS_FROM_CLIENT = RPC::EXECUTE_ON_SERVER | RPC::CLIENT_MAY_CALL;
constexpr int KILL_BURST_BONUS = 6;
constexpr int MOUSE_FIRE = 0, MOUSE_MISSILE = 1;

// Kill times are both stored and compared on this clock; the motion history uses qov->getTime()
// throughout instead. Keep the two apart, since the time keeper may run differently.
double engineTime() { return qov->timeKeeper ? qov->timeKeeper->getTime() : qov->getTime(); }

// Base of the record's calls: the target must be a player record; calls a client may make
// must concern its own player.
class PlayerInfoCall : public RPC {
  QOV_DECLARE_CLASS(PlayerInfoCall)
public:
  explicit PlayerInfoCall(uint32_t flags = FLAGS_ALL, PlayerInfo* pi = nullptr) : RPC(flags) { target = pi; }
  // Checks the target while reading, before execute() can run: pi() casts without a test and
  // relies on this. Derived calls run their base's part first and then handle their own arguments,
  // so the order here is the order in the packet for both directions.
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    if (!p.bWriting && !p.hasError() && target && !target->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
      p.fail("call target is not a player record");
  }
  // The sending node must be the one whose UID the record holds, so a client can only steer and
  // chat as its own player. This depends on local_construct or replication having set hostUID.
  bool isAllowedFrom(Node* node) override { return node && pi()->hostUID == node->nodeUID; }
  PlayerInfo* pi() { return static_cast<PlayerInfo*>(target); }
};

// A call with one or two int arguments.
class PlayerIntCall : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerIntCall)
public:
  PlayerIntCall(int args = 1, PlayerInfo* pi = nullptr, int32_t a = 0, int32_t b = 0)
      : PlayerInfoCall(FLAGS_ALL, pi), args(args), a(a), b(b) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doInt(a);
    // With args at 1 the second value is neither written nor read and keeps its constructor
    // default. Each call class fixes its count in the constructor, so writer and reader agree on
    // the length.
    if (args > 1) p.doInt(b);
  }
  int args;
  int32_t a, b;
};

// Defines and registers a call class whose body runs against pi() with a and b in scope. The body
// is a single macro argument: a comma outside parentheses would split it, which is why
// PlayerInfoSetLifeScore wraps its two assignments.
#define PLAYER_INT_CALL(Name, argCount, body)                                                   \
  class Name : public PlayerIntCall {                                                           \
    QOV_DECLARE_CLASS(Name)                                                                     \
  public:                                                                                       \
    explicit Name(PlayerInfo* pi = nullptr, int32_t a = 0, int32_t b = 0)                       \
        : PlayerIntCall(argCount, pi, a, b) {}                                                  \
    void execute() override { body; }                                                           \
  };                                                                                            \
  QOV_IMPLEMENT_HASHED_CLASS(Name, PlayerIntCall)

// Assigns the score directly. Unlike local_addScore it gives no extra lives and counts no
// statistics, which is what restoring a saved score needs.
PLAYER_INT_CALL(PlayerInfoSetScore, 1, pi()->score = a);
PLAYER_INT_CALL(PlayerInfoSetLives, 1, pi()->local_setLives(a));
PLAYER_INT_CALL(PlayerInfoSetLifeScore, 2, (pi()->nextLifeScore = a, pi()->lifeScoreStep = b));
PLAYER_INT_CALL(PlayerInfoAddScore, 1, pi()->local_addScore(a));
PLAYER_INT_CALL(PlayerInfoAddFood, 1, pi()->local_addFood(a));
PLAYER_INT_CALL(PlayerInfoSetMissiles, 1, pi()->local_setMissiles(a));

class PlayerInfoGiveBonus : public PlayerIntCall {
  QOV_DECLARE_CLASS(PlayerInfoGiveBonus)
public:
  explicit PlayerInfoGiveBonus(PlayerInfo* pi = nullptr, int32_t a = 0, int32_t b = 0) : PlayerIntCall(2, pi, a, b) {}
  void serializeArgs(Packet& p) override {
    PlayerIntCall::serializeArgs(p);
    // A bad kind fails the packet here; past this point it would reach checkBonusKind in
    // local_giveBonus and raise an error on the receiving peer.
    if (!p.bWriting && !p.hasError() && (a < 0 || a >= PlayerInfo::BONUS_KINDS)) p.fail("unknown bonus kind");
  }
  void execute() override { pi()->local_giveBonus(a, b); }
};

class PlayerInfoConstruct : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerInfoConstruct)
public:
  PlayerInfoConstruct(PlayerInfo* pi = nullptr, uint32_t hostUID = 0, int32_t id = 0, const std::string& name = "")
      : PlayerInfoCall(FLAGS_ALL, pi), hostUID(hostUID), id(id), name(name) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doRawDWORD(hostUID);
    p.doInt(id);
    p.doUString(name, PlayerInfo::NAME_BOUND);
    if (!p.bWriting && !p.hasError() && !PlayerInfo::isValidPlayerID(id)) p.fail("player id out of range");
  }
  void execute() override { pi()->local_construct(hostUID, id, name); }
  uint32_t hostUID;
  int32_t id;
  std::string name;
};

class PlayerInfoSendControls : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerInfoSendControls)
public:
  PlayerInfoSendControls(PlayerInfo* pi = nullptr, const Vec3& pointer = Vec3(), const Vec3& delta = Vec3(),
                         bool bFire = false, bool bMissile = false, int32_t key = 0, uint8_t keyChar = 0,
                         bool bUnchanged = false)
      : PlayerInfoCall(FLAGS_FROM_CLIENT, pi), pointer(pointer), delta(delta), bFire(bFire), bMissile(bMissile),
        key(key), keyChar(keyChar), bUnchanged(bUnchanged) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doVector2(pointer);
    p.doVector2(delta);
    p.doBool(bFire);
    p.doBool(bMissile);
    p.doInt(key);
    p.doBytes(&keyChar, 1);
    p.doBool(bUnchanged);
    // Refuses codes outside the input's key table while reading, so keyCode stays a valid index
    // into it.
    if (!p.bWriting && !p.hasError() && (key < 0 || key >= QovInput::KEY_COUNT)) p.fail("key code out of range");
  }
  void execute() override { pi()->local_setControls(pointer, delta, bFire, bMissile, key, keyChar, bUnchanged); }
  Vec3 pointer, delta;
  bool bFire, bMissile;
  int32_t key;
  uint8_t keyChar;
  bool bUnchanged;
};

class PlayerInfoSetPointer : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerInfoSetPointer)
public:
  PlayerInfoSetPointer(PlayerInfo* pi = nullptr, const Vec3& v = Vec3()) : PlayerInfoCall(FLAGS_ALL, pi), v(v) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doVector2(v);
  }
  void execute() override { pi()->pointer = Vec3(v.x, v.y, 0.0f); }
  Vec3 v;
};

class PlayerInfoSetPing : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerInfoSetPing)
public:
  PlayerInfoSetPing(PlayerInfo* pi = nullptr, float v = 0.0f) : PlayerInfoCall(FLAGS_ALL, pi), v(v) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doFloat(v);
  }
  void execute() override { pi()->ping = v; }
  float v;
};

class PlayerInfoSendChatMessage : public PlayerInfoCall {
  QOV_DECLARE_CLASS(PlayerInfoSendChatMessage)
public:
  PlayerInfoSendChatMessage(PlayerInfo* pi = nullptr, const std::string& text = "")
      : PlayerInfoCall(FLAGS_FROM_CLIENT, pi), text(text) {}
  void serializeArgs(Packet& p) override {
    PlayerInfoCall::serializeArgs(p);
    p.doUString(text, PlayerInfo::CHAT_BOUND);
  }
  void execute() override { pi()->local_sendChatMessage(text); }
  std::string text;
};

// The two base calls get no factory: they define no execute() of their own and serve only as
// parents of the concrete calls below.
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(PlayerInfoCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(PlayerIntCall, PlayerInfoCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoGiveBonus, PlayerIntCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoConstruct, PlayerInfoCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoSendControls, PlayerInfoCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoSetPointer, PlayerInfoCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoSetPing, PlayerInfoCall);
QOV_IMPLEMENT_HASHED_CLASS(PlayerInfoSendChatMessage, PlayerInfoCall);

struct BonusRow {
  int titleId;
  uint32_t color;
  const char* sound;
};
// Indexed by bonus kind, so the rows must stay in kind order and number BONUS_KINDS. For kind 4
// the title is only the first weapon name; bonusTitleId adds the value to it.
const BonusRow BONUS_ROWS[PlayerInfo::BONUS_KINDS] = {
    {TextId::BONUSNAME0, 0x800080FF, "bonusBeep"},  {TextId::BONUSNAME1, 0x80FF0000, "extraLife"},
    {TextId::BONUSNAME2, 0x80FF0000, "extraMissile"}, {TextId::BONUSNAME3, 0x80FFFFFF, "bonusBeep"},
    {TextId::WEAPONNAME0, 0x80FF8000, "bonusBeep"}, {TextId::BONUSNAME5, 0x80FF8000, "bonusBeep"},
    {TextId::BONUSNAME6, 0x80FF00FF, "bonusBeep"},  {TextId::BONUSNAME7, 0x80808080, "bonusBeep"},
    {TextId::BONUSNAME8, 0x80FFFF00, "bonusBeep"},  {TextId::BONUSNAME9, 0x8000FF00, "bonusBeep"},
    {TextId::BONUSNAME10, 0x8000FFFF, "bonusBeep"}, {TextId::BONUSNAME11, 0xC00000FF, "bonusBeep"},
};

void checkBonusKind(int32_t kind) {
  if (kind < 0 || kind >= PlayerInfo::BONUS_KINDS) QOV_ERROR("Unknown bonus");
}

// Returns exactly 0 or 1 so that readKeys can subtract opposite directions: both keys held cancel
// out. A code outside the table counts as not pressed. Bit 0x80 is the pressed flag of the key
// state.
int keyDown(const QovInput* input, int code) {
  return code >= 0 && code < QovInput::KEY_COUNT && (input->keys[code] & 0x80) ? 1 : 0;
}

}  // namespace

PlayerInfo::PlayerInfo() = default;

// The record owns its ship and its motion samples. The link may hold no ship, for instance before
// local_construct has run, hence the test.
PlayerInfo::~PlayerInfo() {
  if (QovBase* s = ship.get()) s->destroy();
  ship.set(nullptr);
  motionHistory.destroyChildren();
}

PlayerObject* PlayerInfo::getShip() const { return ship.getAs<PlayerObject>(); }

// Gives null without an application, without a profile manager, for an index out of range and for
// a profile with an empty name. Callers must test the result.
ProfileData* PlayerInfo::currentProfile() {
  if (!application || !application->profileManager) return nullptr;
  ProfileManager& profiles = *application->profileManager;
  if (profiles.currentProfile < 0 || profiles.currentProfile >= ProfileManager::PROFILE_COUNT) return nullptr;
  ProfileData& profile = profiles.current();
  return profile.name[0] ? &profile : nullptr;
}

bool PlayerInfo::isLocal() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && hostUID == role->hostUID;
}

// Valid for ids 0 to 3 only; the asserts guard the table index.
uint32_t PlayerInfo::playerID2color(int playerID) {
  static const uint32_t COLORS[PLAYER_COLORS] = {0xFF0080FF, 0xFFFF8000, 0xFF40FF80, 0xFFFF0080};
  QOV_ASSERT(playerID>=0);
  QOV_ASSERT(playerID<4);
  return COLORS[playerID];
}

// One routine writes and reads, so the field order is the format and must change on both ends
// together. Ship and id are read into locals and checked first: a wrong class or id fails the
// packet before either member is touched.
void PlayerInfo::netReplicate(Packet& p) {
  QovBase::netReplicate(p);
  p.doRawDWORD(hostUID);
  QovBase* shipRead = ship.get();
  p.doPointer2(shipRead);
  p.doUString(name);
  int32_t id = playerID;
  p.doInt(id);
  if (!p.bWriting && !p.hasError()) {
    if (shipRead && !shipRead->getClass()->isDerivedFrom(&PlayerObject::classRecord))
      return p.fail("player's ship of the wrong class");
    if (!isValidPlayerID(id)) return p.fail("player id out of range");
    ship.set(shipRead);
    playerID = id;
  }
  p.doBool(bOutOfLives);
  for (int32_t* counter : {&score, &lives, &food, &missiles, &nextLifeScore, &lifeScoreStep}) p.doInt(*counter);
}

// Replicated senders.
void PlayerInfo::construct(uint32_t uid, int32_t id, const std::string& n) { PlayerInfoConstruct(this, uid, id, n).call(); }
void PlayerInfo::sendControls(const Vec3& ptr, const Vec3& delta, bool fire, bool missile, int32_t key, uint8_t ch,
                              bool unchanged) {
  PlayerInfoSendControls(this, ptr, delta, fire, missile, key, ch, unchanged).call();
}
void PlayerInfo::setPointer(const Vec3& v) { PlayerInfoSetPointer(this, v).call(); }
void PlayerInfo::setPing(float v) { PlayerInfoSetPing(this, v).call(); }
void PlayerInfo::setScore(int32_t v) { PlayerInfoSetScore(this, v).call(); }
void PlayerInfo::setLives(int32_t v) { PlayerInfoSetLives(this, v).call(); }
void PlayerInfo::setLifeScore(int32_t next, int32_t step) { PlayerInfoSetLifeScore(this, next, step).call(); }
void PlayerInfo::addScore(int32_t v) { PlayerInfoAddScore(this, v).call(); }
void PlayerInfo::giveBonus(int32_t kind, int32_t value) {
  checkBonusKind(kind);
  PlayerInfoGiveBonus(this, kind, value).call();
}
void PlayerInfo::addFood(int32_t v) { PlayerInfoAddFood(this, v).call(); }
void PlayerInfo::setMissiles(int32_t v) { PlayerInfoSetMissiles(this, v).call(); }
void PlayerInfo::sendChatMessage(const std::string& text) { PlayerInfoSendChatMessage(this, text).call(); }

// Runs on each peer that executes the construct call, and each builds its own ship object for the
// record. The ship is registered with the role before it is constructed and announced, and linked
// before the save games are applied, because serializeSavegame reaches it through getShip().
void PlayerInfo::local_construct(uint32_t uid, int32_t id, const std::string& n) {
  GameController* GC = GameController::current();
  int difficulty = 0;
  if (GC) {
    QOV_ASSERT(GC->difficulty<=2);
    difficulty = GC->difficulty;
  }
  nextLifeScore = lifeScoreStep = lifeScoreStepOf(difficulty);
  hostUID = uid;
  playerID = id;
  name = n;
  auto* s = new PlayerObject();
  THEROLE->registerObject(s, 0);
  s->construct(this);
  s->rpc_netPostReplicate();
  s->rpc_netPostSpawn();
  if (GC && GC->layerShips) GC->layerShips->rpc_addChild(s);
  ship.set(s);
  ServerScope scope;
  MyRootObject* root = MyRootObject::get();
  // Only the server applies the save games; the setters called at the end of serializeSavegame
  // carry the counters to the clients.
  if (scope.isClient || !root) return;
  for (int kind = 0; kind < 2; kind++)
    if (root->savegames[kind]) serializeSavegame(kind, root->savegames[kind]);
}

void PlayerInfo::local_setControls(const Vec3& ptr, const Vec3& delta, bool fire, bool missile, int32_t key,
                                   uint8_t ch, bool unchanged) {
  // Several control calls can arrive in one frame. The first starts a new motion sum and stores
  // the earlier button state; later ones only add. Deltas of 3 and 2 in one frame give a motion of
  // 5, and the edges below compare the latest buttons with those from before the frame's first
  // call.
  if (qov->frameNumber > lastControlsFrame) {
    motion = Vec3();
    bPrevFire = bFire;
    bPrevMissile = bMissile;
  }
  pointer = ptr;
  motion += delta;
  keyCode = key;
  keyChar = ch;
  bMotionUnchanged = unchanged;
  bFire = fire;
  bMissile = missile;
  bFirePressed = fire && !bPrevFire;
  bFireReleased = !fire && bPrevFire;
  bMissilePressed = missile && !bPrevMissile;
  bMissileReleased = !missile && bPrevMissile;
  lastControlsFrame = qov->frameNumber;
}

void PlayerInfo::tick(double time, double dt) {
  QovBase::tick(time, dt);
  tickServer();
  tickClient(dt);
}

void PlayerInfo::tickServer() {
  ServerScope scope;
  if (scope.isClient) return;
  GameController* GC = GameController::current();
  // Each kill restarts the one-second window, so a burst lasts as long as no gap exceeds a second.
  // Only four or more kills count, and only while no missile was used in the wave. Five kills give
  // bonus kind 6 with value 5, worth 500 points.
  if (engineTime() - lastKillTime > 1.0) {
    if (GC && GC->waveStats.missilesUsed == 0 && killBurst > 3) {
      giveBonus(KILL_BURST_BONUS, killBurst);
      GC->waveStats.largestMultikill = std::max(GC->waveStats.largestMultikill, killBurst);
    }
    killBurst = 0;
  }
  NetRole* role = THEROLE;
  // sendControls runs on the server only, so the other peers learn the pointer from this call on
  // every tenth network step. The ping follows on every twentieth, if the player's connection is
  // found.
  if (role->bStepped && role->stepCount % 10 == 0) setPointer(pointer);
  if (role->bStepped && role->stepCount % 20 == 0)
    if (Node* node = role->findConnectionByID(hostUID)) setPing(static_cast<float>(node->ping));
  // A frame without a control call must not repeat the last motion, press edges or key. The held
  // states bFire and bMissile stay, so a late packet does not look like a released button.
  if (bResetControls || qov->frameNumber > lastControlsFrame) {
    motion = Vec3();
    bFirePressed = bFireReleased = bMissilePressed = bMissileReleased = false;
    keyCode = 0;
    keyChar = 0;
    bResetControls = false;
  }
}

// Works only for the player this client owns. Keys come first, because the lagged motion may
// interpolate towards the live localMotion and the send takes its change.
void PlayerInfo::tickClient(double dt) {
  ClientScope scope;
  if (scope.isServer || hostUID != THEROLE->hostUID) return;
  readKeys(dt);
  updateLaggedMotion(dt);
  if (THEROLE->bStepped) sendControlsOnNetworkTick();
}

void PlayerInfo::readKeys(double dt) {
  QovInput* input = qov->input;
  if (!input) return;
  bool bSecond = THEROLE->bExtraLocalClient;
  const KeyBindings& k = controlSettings.keys[bSecond ? 1 : 0];
  // Units per second squared. At sensitivity 2 this is 2048 + 4096 = 6144; with dt 0.01 the step
  // is 61.44.
  float a = 2048.0f + 8192.0f * static_cast<float>(controlSettings.sensitivity) / 4.0f;
  float step = a * static_cast<float>(dt);
  keyVelocity.x += step * static_cast<float>(keyDown(input, k.right) - keyDown(input, k.left));
  keyVelocity.y += step * static_cast<float>(keyDown(input, k.up) - keyDown(input, k.down));
  for (float* v : {&keyVelocity.x, &keyVelocity.y}) {
    // Damping is half a step, so a held key gains half the acceleration: 61.44 - 30.72 = 30.72 in
    // the example above. A released key slows at the same rate and stops at zero without crossing
    // it, and the speed is limited to maxKeySpeed either way.
    float damp = 0.5f * step;
    *v = *v > 0.0f ? std::min(std::max(*v - damp, 0.0f), maxKeySpeed) : std::max(std::min(*v + damp, 0.0f), -maxKeySpeed);
  }
  localMotion += keyVelocity * static_cast<float>(dt);
  MyRootObject* root = MyRootObject::get();
  // While a chat entry exists, mouse motion, fire input and key hits are left out. The keyboard
  // motion above has already been added.
  if (root && root->chatEntry) return;
  bool fireKey = keyDown(input, k.fire), missileKey = keyDown(input, k.missile);
  // The extra local client has its own key set and gets no mouse, since both clients share one
  // device.
  if (!bSecond) {
    localMotion.x += input->pointerDelta.x;
    localMotion.y += input->pointerDelta.y;
    int fireButton = controlSettings.bSwapMouseButtons ? MOUSE_MISSILE : MOUSE_FIRE;
    fireKey = fireKey || (input->mouseState.rgbButtons[fireButton] & 0x80);
    missileKey = missileKey || (input->mouseState.rgbButtons[1 - fireButton] & 0x80);
  }
  // Latched until the next network step clears them, so a press and release between two steps is
  // still sent.
  bFireHeld = bFireHeld || fireKey;
  bMissileHeld = bMissileHeld || missileKey;
  if (int hit = input->getKeyHit()) {
    keyHit = hit;
    keyHitChar = static_cast<uint8_t>(input->key2ascii(hit));
  }
}

void PlayerInfo::sendControlsOnNetworkTick() {
  // Samples hold the running total, not the change, so updateLaggedMotion can interpolate between
  // any two neighbours.
  motionHistory.appendChild(new PlayerMotionSample(qov->getTime(), localMotion));
  Vec3 ptr = hooks.pointerPosition ? hooks.pointerPosition() : Vec3();
  bool unchanged = localMotion.x == lastSentMotion.x && localMotion.y == lastSentMotion.y &&
                   localMotion.z == lastSentMotion.z;
  // Sends the change since the last send. The deltas add up to localMotion however many frames lie
  // between two steps, provided lastSentMotion is updated right after.
  sendControls(ptr, localMotion - lastSentMotion, bFireHeld, bMissileHeld, keyHit, keyHitChar, unchanged);
  lastSentMotion = localMotion;
  bFireHeld = bMissileHeld = false;
  keyHit = 0;
  keyHitChar = 0;
}

// Reconstructs where the local motion total stood one ping ago, to steer by what the server has
// seen so far. A client's first connection is taken as its server. Without a connection or a
// sample the steering values stay as they were.
void PlayerInfo::updateLaggedMotion(double dt) {
  NetRole* role = THEROLE;
  Node* server = role ? static_cast<Node*>(QovBase::fromLink(role->connections.firstChild)) : nullptr;
  if (!server) return;
  double now = qov->getTime();
  double tLag = now - server->ping;
  prevLaggedMotion = laggedMotion;
  laggedMotionDelta = Vec3();
  // Samples more than a second older than the lagged time are dropped, which bounds the history
  // while leaving room for a growing ping.
  while (auto* oldest = static_cast<PlayerMotionSample*>(motionHistory.firstChild)) {
    if (oldest->time >= tLag - 1.0) break;
    delete oldest;
  }
  auto* newest = static_cast<PlayerMotionSample*>(motionHistory.lastChild);
  if (!newest) return;
  // Searches back for the newest sample before the lagged time. If there is none, the oldest
  // sample's motion is used.
  PlayerMotionSample* s = newest;
  while (s && !(s->time < tLag)) s = static_cast<PlayerMotionSample*>(s->prev);
  if (!s) {
    laggedMotion = static_cast<PlayerMotionSample*>(motionHistory.firstChild)->motion;
  } else {
    auto* next = static_cast<PlayerMotionSample*>(s->next);
    // Without a later sample the span ends at the live motion and the present time. Example:
    // samples at 1.00 and 1.10, now 1.20, ping 0.15: the lagged time is 1.05, so t is 0.05 / 0.10
    // = 0.5, halfway between the two motions.
    double tEnd = next ? next->time : now;
    const Vec3& to = next ? next->motion : localMotion;
    float t = tEnd > s->time ? static_cast<float>((tLag - s->time) / (tEnd - s->time)) : 1.0f;
    Vec3::interpolate(laggedMotion, s->motion, to, std::clamp(t, 0.0f, 1.0f), 0);
  }
  laggedMotionDelta = laggedMotion - prevLaggedMotion;
  // The speed below divides by dt; a zero step keeps the previous steering.
  if (dt <= 0.0) return;
  steerX = remapClamped(-1.0f, 1.0f, -maxKeySpeed, maxKeySpeed, static_cast<float>(laggedMotionDelta.x / dt));
  steerY = remapClamped(-1.0f, 1.0f, -maxKeySpeed, maxKeySpeed, static_cast<float>(laggedMotionDelta.y / dt));
}

// Has to run before the kill is added to waveStats: the early-kill bonus, kind 10, is given only
// while enemiesKilled is still 0 and under 5 seconds have been played. On planet 7 it is worth
// 7000 points.
void PlayerInfo::registerKill() {
  lastKillTime = engineTime();
  killBurst += 1;
  ServerScope scope;
  GameController* GC = GameController::current();
  if (scope.isClient || !GC) return;
  if (GC->waveStats.enemiesKilled == 0 && GC->waveStats.playTime < 5.0) giveBonus(10, 0);
}

int32_t PlayerInfo::lifeScoreStepOf(int32_t difficulty) {
  static const int32_t LIFE_STEPS[3] = {1000000, 3000000, 10000000};
  return LIFE_STEPS[std::clamp(difficulty, 0, 2)];
}

// Accepts a schedule only if the step belongs to a difficulty and the next threshold is the first
// multiple of it above the score. With step 1000000 and score 2500000, next 3000000 passes and
// 4000000 fails. Testing the step first keeps the remainder from dividing by zero.
bool PlayerInfo::isLifeScheduleSound(int32_t score, int32_t next, int32_t step) {
  bool gameStep = false;
  for (int32_t difficulty = 0; difficulty <= 2; ++difficulty) gameStep |= step == lifeScoreStepOf(difficulty);
  return score >= 0 && gameStep && next >= step && next % step == 0 && score < next && next - score <= step;
}

void PlayerInfo::local_addScore(int32_t points) {
  if (bOutOfLives) return;
  // Added in 64 bits, then limited, so a score near the top stays at the maximum instead of
  // turning negative.
  score = saturatedScore(int64_t(score) + points);
  if (GameController* GC = GameController::current()) GC->countStat(&CareerStats::score, points);
  // The extra-life bonus scores too: its nested call only adds, and this loop gives the lives.
  if (!bGivingExtraLives) giveExtraLives();
  showPointsIndicator(points);
}

void PlayerInfo::giveExtraLives() {
  // A step below one point is no schedule at all (a player that never started a game has none).
  if (lifeScoreStep < 1) return;
  bGivingExtraLives = true;
  const int32_t step = lifeScoreStep;
  // Score and threshold are read afresh each round, as the bonus itself adds 50000. On difficulty
  // 1, a score of 3010000 passes 3000000: the threshold moves to 6000000, the score to 3060000,
  // and one life is given. The count ends the loop even when the threshold has stopped at the
  // 32-bit limit.
  for (int given = 0; given < MAX_EXTRA_LIVES_AT_ONCE && score >= nextLifeScore; ++given) {
    setLifeScore(saturatedScore(int64_t(nextLifeScore) + step), step);
    giveBonus(1, 0);
    setLives(lives + 1);
  }
  // Thresholds a schedule from elsewhere left far below the score are passed without lives.
  if (score >= nextLifeScore) {
    // Jumps to the first threshold above the score. Score 25300000, threshold 3000000 and step
    // 1000000 are 22300000 apart: 22 whole steps plus one give 26000000.
    const int64_t behind = int64_t(score) - nextLifeScore;
    setLifeScore(saturatedScore(nextLifeScore + (behind / step + 1) * step), step);
  }
  bGivingExtraLives = false;
}

void PlayerInfo::showPointsIndicator(int32_t points) {
  ClientScope scope;
  ProfileData* profile = currentProfile();
  PlayerObject* s = getShip();
  // Appears for any player's ship on this client, not just its own; the local profile's unlockable
  // decides.
  if (scope.isServer || points <= 0 || !s || !profile || !profile->isUnlockableActive(UNLOCKABLE_POINTS_INDICATOR))
    return;
  PlayerObject::showFloatingLabel(s->position, stringFormat("+%d", points), POINTS_COLOR, 0.75);
}

// Running out is final: once bOutOfLives is set, neither lives nor added points change the record
// here. In a local game the server side also notes the lives in the profile, which
// serializeSavegame uses as a cap.
void PlayerInfo::local_setLives(int32_t value) {
  if (bOutOfLives) return;
  lives = value;
  {
    ServerScope scope;
    ProfileData* profile = currentProfile();
    if (!scope.isClient && THEROLE->gameType == NetRole::GAME_LOCAL && profile) profile->savedLives = lives;
  }
  if (lives <= 0) bOutOfLives = true;
}

void PlayerInfo::local_setMissiles(int32_t value) { missiles = std::clamp(value, 0, MAX_MISSILES); }

// Takes the new total, not an amount to add. Reaching FOOD_PER_MISSILE trades the whole count for
// one missile, and anything above the limit is dropped.
void PlayerInfo::local_addFood(int32_t newCount) {
  food = newCount;
  if (food < FOOD_PER_MISSILE) return;
  setMissiles(missiles + 1);
  giveBonus(2, 0);
  food = 0;
}

// The value's meaning depends on the kind: kind 5 with value 3 gives (3 + 10) * 100 = 1300, while
// kind 10 ignores it and uses the planet. Kinds without a case score nothing, so no points are
// added for them.
int32_t PlayerInfo::bonusPoints(int32_t kind, int32_t value, int planet) {
  switch (kind) {
    case 0: return value * 500;
    case 1: return 50000;
    case 3: return 100000;
    case 4: return (value + 1) * 1000;
    case 5: return (value + 10) * 100;
    case 6: return value * 100;
    case 9: return value * 50;
    case 10: return planet * 1000;
    default: return 0;
  }
}

int PlayerInfo::bonusTitleId(int32_t kind, int32_t value) {
  checkBonusKind(kind);
  // Relies on the weapon name ids being consecutive, with value as the offset from the first.
  return kind == 4 ? TextId::WEAPONNAME0 + value : BONUS_ROWS[kind].titleId;
}

uint32_t PlayerInfo::bonusColor(int32_t kind) {
  checkBonusKind(kind);
  return BONUS_ROWS[kind].color;
}

const char* PlayerInfo::bonusSound(int32_t kind) {
  checkBonusKind(kind);
  return BONUS_ROWS[kind].sound;
}

void PlayerInfo::local_giveBonus(int32_t kind, int32_t value) {
  checkBonusKind(kind);
  GameController* GC = GameController::current();
  std::string title = qov->language->getChecked(bonusTitleId(kind, value));
  std::string detail;
  int32_t points = bonusPoints(kind, value, GC ? GC->planet : 0);
  if (points > 0) {
    addScore(points);
    detail = formatThousands(points);
  }
  if (kind == 11) detail = stringFormat("(\x0c%d)", value);
  ClientScope scope;
  // The points above count on every executing peer; the notice and the sound are for the player's
  // own client only.
  if (scope.isServer || hostUID != THEROLE->hostUID) return;
  if (hooks.showNotice) hooks.showNotice(title, detail, bonusColor(kind));
  if (qov->resourceManager)
    if (QovBase* sound = qov->resourceManager->find(bonusSound(kind), false))
      GameObject::playSound(static_cast<Sound*>(sound));
}

// Runs on the server, which prefixes the name from its own record and spreads the line as a system
// message; the ship speaks the bare text.
void PlayerInfo::local_sendChatMessage(const std::string& text) {
  MyRootObject::consolePrint("PlayerInfo::local_sendChatMessage", stringFormat("Chat message: %s", text.c_str()));
  if (MyRootObject* root = MyRootObject::get())
    root->addSystemMessage(stringFormat("%s: %s", name.c_str(), text.c_str()), true);
  if (PlayerObject* s = getShip()) s->say(0, text, 0.0);
}

// One routine saves and loads, so the field order is the save format. Kind 0 carries the counters,
// kind 1 only the ship's part, which comes last in both.
void PlayerInfo::serializeSavegame(int kind, Packet* p) {
  if (kind == 0) {
    p->doInt(score);
    p->doInt(lives);
    if (ProfileData* profile = currentProfile()) {
      if (p->bWriting)
        profile->savedLives = lives;
      else
        lives = std::min(lives, profile->savedLives);
    }
    p->doInt(food);
    p->doInt(missiles);
    p->doInt(nextLifeScore);
    p->doInt(lifeScoreStep);
  }
  // After a good read the values go out through the replicated setters, so clients match the
  // server. A failed packet sends nothing.
  if (!p->bWriting && !p->hasError()) {
    setScore(score);
    setLives(lives);
    addFood(food);
    setMissiles(missiles);
    setLifeScore(nextLifeScore, lifeScoreStep);
  }
  if (PlayerObject* s = getShip()) s->serializeSavegame(kind, p);
}
