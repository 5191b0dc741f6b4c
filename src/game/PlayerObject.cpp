/*
 * Runs a player's ship: movement, heat, recoil, collisions, life cycle, drawing and its part in
 * savegames. The public senders wrap their arguments in the call classes below, whose execute()
 * applies them to the ship, mostly through a local_ method. tick() runs a server half, which moves
 * the ship by its owner's motion and reports the position on network steps, then a client half,
 * which predicts or smooths that position and places the visuals. basePosition is the simulated
 * place; position adds the recoil offset. Weapon, launcher and attachments live in links, and the
 * raw pointers must be refreshed from these before use.
 */
#include "game/PlayerObject.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "effects/EffectDetail.h"
#include "effects/Explosion.h"
#include "effects/ExhaustSpaceship.h"
#include "effects/PlainGameObject.h"
#include "effects/Ring.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "effects/SpeechBubble.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "frontend/ProfileData.h"
#include "game/CollisionCircle.h"
#include "game/ContextGameBackground.h"
#include "game/GameController.h"
#include "game/PlayerInfo.h"
#include "graphics/FloatingLabel.h"
#include "graphics/FontQuad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"
#include "net/ServerScope.h"
#include "weapons/MissileLauncher.h"
#include "weapons/Weapon.h"

QOV_IMPLEMENT_HASHED_CLASS(PlayerObject, GameObject);

namespace {

// Calls with both bits change state that the server and the clients each keep for themselves, such
// as heat or the weapon.
constexpr uint32_t PLAYER_OBJECT_FLAGS_ALL = RPC::EXECUTE_ON_SERVER | RPC::EXECUTE_ON_CLIENT;
constexpr int GAME_PLAYBACK = 4;
// The controller state in which a ship without lives may return; the tips on how to do so are sent
// in the same state only.
constexpr int FLOW_WAVE_IN_PLAY = 7;
constexpr int SCREEN_W = 800, SCREEN_H = 600;

// Base of the ship's calls: the target must be a ship.
class ShipCall : public RPC {
  QOV_DECLARE_CLASS(ShipCall)
public:
  explicit ShipCall(uint32_t flags = PLAYER_OBJECT_FLAGS_ALL, PlayerObject* ship = nullptr) : RPC(flags) { target = ship; }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // The class is checked on reading because ship() casts without a check; on the writing side
    // the constructor already takes a PlayerObject.
    if (!p.bWriting && !p.hasError() && target && !target->getClass()->isDerivedFrom(&PlayerObject::classRecord))
      p.fail("call target is not a ship");
  }
  PlayerObject* ship() { return static_cast<PlayerObject*>(target); }
};

class ShipConstruct : public ShipCall {
  QOV_DECLARE_CLASS(ShipConstruct)
public:
  explicit ShipConstruct(PlayerObject* s = nullptr, QovBase* owner = nullptr) : ShipCall(PLAYER_OBJECT_FLAGS_ALL, s), owner(owner) {}
  void serializeArgs(Packet& p) override {
    ShipCall::serializeArgs(p);
    p.doPointer2(owner);
    // A missing owner is refused too, since execute() casts this pointer and hands it on as the
    // owner of the ship and its launcher.
    if (!p.bWriting && !p.hasError() && (!owner || !owner->getClass()->isDerivedFrom(&PlayerInfo::classRecord)))
      p.fail("ship owner is not a player record");
  }
  void execute() override { ship()->local_construct(static_cast<PlayerInfo*>(owner)); }
  // Held as the base type because the packet may name an object of another class until
  // serializeArgs has checked it.
  QovBase* owner;
};

class ShipSetWeapon : public ShipCall {
  QOV_DECLARE_CLASS(ShipSetWeapon)
public:
  explicit ShipSetWeapon(PlayerObject* s = nullptr, int32_t type = 0, int32_t firepower = 0)
      : ShipCall(PLAYER_OBJECT_FLAGS_ALL, s), type(type), firepower(firepower) {}
  void serializeArgs(Packet& p) override {
    ShipCall::serializeArgs(p);
    p.doInt(type);
    p.doInt(firepower);
    // The type goes straight to Weapon::createByType, so it has to be in range before the call
    // executes.
    if (!p.bWriting && !p.hasError() && (type < 0 || type >= Weapon::TYPE_COUNT)) p.fail("unknown weapon type");
  }
  void execute() override { ship()->local_setWeapon(type, firepower); }
  int32_t type, firepower;
};

// A call with up to two 16-bit floats and a flag.
class ShipValueCall : public ShipCall {
  QOV_DECLARE_CLASS(ShipValueCall)
public:
  // The counts are not sent: each derived class fixes them in its constructor, so reader and
  // writer agree on which of a, b and flag are in the packet. Changing a count changes the wire
  // format.
  ShipValueCall(uint32_t flags = PLAYER_OBJECT_FLAGS_ALL, PlayerObject* s = nullptr, int floats = 0, float a = 0, float b = 0,
                int bools = 0, bool flag = false)
      : ShipCall(flags, s), floats(floats), bools(bools), a(a), b(b), flag(flag) {}
  void serializeArgs(Packet& p) override {
    ShipCall::serializeArgs(p);
    if (floats > 0) p.doFloat(a);
    if (floats > 1) p.doFloat(b);
    if (bools > 0) p.doBool(flag);
  }
  int floats, bools;
  float a, b;
  bool flag;
};

// Defines and registers one small call class. The body sees ship(), a, b and flag; a body with a
// comma outside parentheses must be wrapped in its own, as ShipSetPosition does, or the
// preprocessor splits it into extra arguments.
#define SHIP_VALUE_CALL(Name, flags, floats, bools, body)                                        \
  class Name : public ShipValueCall {                                                            \
    QOV_DECLARE_CLASS(Name)                                                                      \
  public:                                                                                        \
    explicit Name(PlayerObject* s = nullptr, float a = 0, float b = 0, bool flag = false)        \
        : ShipValueCall(flags, s, floats, a, b, bools, flag) {}                                  \
    void execute() override { body; }                                                            \
  };                                                                                             \
  QOV_IMPLEMENT_HASHED_CLASS(Name, ShipValueCall)

// Only the lower limit is applied here; tick() caps heat at 1.
SHIP_VALUE_CALL(ShipSetHeat, PLAYER_OBJECT_FLAGS_ALL, 1, 0, ship()->heat = std::max(a, 0.0f));
SHIP_VALUE_CALL(ShipSetOverheated, PLAYER_OBJECT_FLAGS_ALL, 0, 1, ship()->local_setOverheated(flag));
SHIP_VALUE_CALL(ShipApplyRecoil, PLAYER_OBJECT_FLAGS_ALL, 2, 0, ship()->local_applyRecoil(a, b));
// The smoother is set along with basePosition, because the client tick of a remote ship copies
// netPosition.value back over basePosition and would otherwise undo the move.
SHIP_VALUE_CALL(ShipSetPosition, PLAYER_OBJECT_FLAGS_ALL, 2, 0,
                (ship()->basePosition = Vec3(a, b, 0.0f), ship()->netPosition.set(ship()->basePosition)));
// Runs on clients only, as the server's own basePosition is the source of the value. The flag is
// the snap request.
SHIP_VALUE_CALL(ShipSetNetPosition, RPC::EXECUTE_ON_CLIENT, 2, 1, ship()->local_setNetPosition(a, b, 0.0f, flag));

class ShipSay : public ShipCall {
  QOV_DECLARE_CLASS(ShipSay)
public:
  ShipSay(PlayerObject* s = nullptr, int32_t id = 0, const std::string& text = "", double seconds = 0.0)
      : ShipCall(RPC::EXECUTE_ON_CLIENT, s), id(id), text(text), seconds(seconds) {}
  void serializeArgs(Packet& p) override {
    ShipCall::serializeArgs(p);
    p.doInt(id);
    p.doUString(text, 256);
    p.doDouble16(seconds);
  }
  void execute() override { ship()->local_say(id, text, seconds); }
  int32_t id;
  std::string text;
  double seconds;
};

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ShipCall, RPC);
QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(ShipValueCall, ShipCall);
QOV_IMPLEMENT_HASHED_CLASS(ShipConstruct, ShipCall);
QOV_IMPLEMENT_HASHED_CLASS(ShipSetWeapon, ShipCall);
QOV_IMPLEMENT_HASHED_CLASS(ShipSay, ShipCall);

constexpr float HALF_PI = 1.5707963705062866f;
constexpr float TWO_PI = 6.2831853f;

// Gives null both without a resource manager and for a name that is not there, so callers can
// treat the two alike and skip the visual or sound.
QovBase* findLoaded(const std::string& name) {
  return qov->resourceManager ? qov->resourceManager->find(name, false) : nullptr;
}

// The cast is unchecked, so the name must belong to a skin.
Skin* findSkin(const std::string& name) { return static_cast<Skin*>(findLoaded(name)); }

bool allLoaded(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!findLoaded(name)) return false;
  return true;
}

// The application's font of that name once loaded, else the registered resource, else null.
FontQuad* loadedFont(const char* name) {
  // The application's copy is preferred for this one name; if it is not set yet, the lookup below
  // still applies.
  if (application && std::string(name) == "fontSmallOutline" && application->fontSmallOutline)
    return application->fontSmallOutline;
  return static_cast<FontQuad*>(findLoaded(name));
}

void playNamedSoundAt(const char* name, const Vec3& at) {
  if (auto* sound = static_cast<Sound*>(findLoaded(name))) GameObject::playSoundAt(sound, at.x, at.y, at.z, 0.0f, 0.0f);
}

}  // namespace

// The reciprocal of the network step period, so a period of 0.05 s gives 20. A period of zero or
// less falls back to the default instead of dividing by it.
float PlayerObject::smoothingSpeed() {
  const NetRole* role = QovNetwork::getActiveRole();
  const double period = role ? role->stepPeriod : DEFAULT_STEP_PERIOD;
  return static_cast<float>(1.0 / (period > 0.0 ? period : DEFAULT_STEP_PERIOD));
}

PlayerObject::PlayerObject() : netPosition(0, smoothingSpeed(), true) {
  // Order is left, top, right, bottom, with the origin in the screen centre and y pointing up:
  // -380, 240, 380, -210. clampToBounds() relies on this order.
  bounds[0] = 20.0f - SCREEN_W / 2;
  bounds[1] = SCREEN_H / 2 - 60.0f;
  bounds[2] = SCREEN_W / 2 - 20.0f;
  bounds[3] = 90.0f - SCREEN_H / 2;
  sprite.setSkin(findSkin("spaceship:0"));
  predictorSprite.setSkin(findSkin("networkPredictor:0"));
  for (Renderable* side : {&sideExhaustLeft, &sideExhaustRight}) {
    side->color = 0x80FFFFFF;
    side->bSkipVisibility = 1;
  }
  // Counts the consecutive frames from 0 and stops at the first gap. The minimum of 1 keeps
  // bankFrameCount - 1 in updateBank() from going negative when no frame is loaded.
  bankFrameCount = 0;
  while (findSkin("spaceship:" + std::to_string(bankFrameCount))) bankFrameCount++;
  bankFrameCount = std::max(bankFrameCount, 1);
}

PlayerObject::~PlayerObject() {
  // Works from the links rather than the raw pointers, which are only copies from the last
  // refreshParts(). Each link is emptied before its part is destroyed.
  for (ObjectLink* link : {&attachmentsLink, &weaponLink, &launcherLink}) {
    QovBase* part = link->get();
    link->set(nullptr);
    if (part) part->destroy();
  }
}

// The links are set first and the raw pointers then read back from them, so both name the same
// parts afterwards.
void PlayerObject::adoptParts(QovBase* newAttachments, Weapon* newWeapon, MissileLauncher* newLauncher) {
  attachmentsLink.set(newAttachments);
  weaponLink.set(newWeapon);
  launcherLink.set(newLauncher);
  refreshParts();
}

// The links are authoritative. A raw pointer assigned without adoptParts() is lost at the next
// call of this method.
void PlayerObject::refreshParts() {
  attachments = attachmentsLink.get();
  weapon = weaponLink.getAs<Weapon>();
  missileLauncher = launcherLink.getAs<MissileLauncher>();
}

// The owner link is set from the network: a target of another kind counts as no owner.
PlayerInfo* PlayerObject::getOwnerInfo() {
  QovBase* target = owner.get();
  if (!target || !target->getClass()->isDerivedFrom(&PlayerInfo::classRecord)) return nullptr;
  return static_cast<PlayerInfo*>(target);
}

// A death costs 5 firepower, but no more than half of it, rounded up: 20 becomes 15, 7 becomes 3
// and 0 stays 0.
int32_t PlayerObject::firepowerAfterDeath(int32_t f) { return std::max(f - 5, f / 2); }

bool PlayerObject::canFire(bool bIgnoreOverheat) const { return state == IN_PLAY && (bIgnoreOverheat || !bOverheated); }

// One attachment with bShieldsOwner is enough. The flag exists only on PlainGameObject, so the
// class is tested before the cast. While this holds, tickServer() skips collisions and
// takeDamage() refuses damage.
bool PlayerObject::hasShield() {
  if (!attachments) return false;
  for (BasicLinkIterator it(attachments); !it.bEnd; it.next()) {
    QovBase* a = QovBase::fromLink(it.current);
    if (a && a->getClass()->isDerivedFrom(&PlainGameObject::classRecord) &&
        static_cast<PlainGameObject*>(a)->bShieldsOwner)
      return true;
  }
  return false;
}

void PlayerObject::clampToBounds() {
  basePosition.x = std::min(std::max(basePosition.x, bounds[0]), bounds[2]);
  // The limits swap roles compared with x, because bounds[1] is the top and so the larger y.
  basePosition.y = std::max(std::min(basePosition.y, bounds[1]), bounds[3]);
}

// A ship without an owner gets the flames of player 0. It runs when the exhaust is created and
// again after replication, since the exhaust may not exist yet in one case and the owner may
// differ in the other.
void PlayerObject::colorizeExhausts() {
  PlayerInfo* pi = getOwnerInfo();
  int id = pi ? pi->playerID : 0;
  Skin* flame = findSkin("exhaustSpaceship:" + std::to_string(id));
  sideExhaustLeft.setSkin(flame);
  sideExhaustRight.setSkin(flame);
  if (exhaust && id < 4) exhaust->colorizeExhaust(id);
}

// Retried on each client tick, so visuals whose resources load late appear as soon as they can.
// True only once both exist; callers test the two separately.
bool PlayerObject::ensureClientVisuals() {
  if (!exhaust && allLoaded({"exhaustSpaceship", "circleBlur:4"})) {
    exhaust = std::make_unique<ExhaustSpaceship>();
    exhaust->rotation.z = HALF_PI;
    colorizeExhausts();
  }
  if (!speechBubble && allLoaded({"gui-game-speechBubble", "fontSmall"})) {
    speechBubble = std::make_unique<SpeechBubble>(0);
    // The ship keeps this one bubble and reuses it for later texts, so it must not remove itself.
    speechBubble->bAutoRemove = false;
  }
  return exhaust && speechBubble;
}

// The label is dropped without notice if there is no controller, effects layer or font.
void PlayerObject::showFloatingLabel(const Vec3& at, const std::string& text, uint32_t color, double seconds) {
  GameController* GC = GameController::current();
  FontQuad* font = loadedFont("fontSmallOutline");
  if (!GC || !GC->layerEffects || !font) return;
  GC->layerEffects->appendChild(new FloatingLabel(at.x, at.y, at.z, text, font, color, seconds, Vec3(0.0f, 64.0f, 0.0f)));
}

// Replicated senders.
void PlayerObject::construct(PlayerInfo* o) { ShipConstruct(this, o).call(); }
void PlayerObject::setWeapon(int32_t type, int32_t firepower) { ShipSetWeapon(this, type, firepower).call(); }
void PlayerObject::setHeat(float value) { ShipSetHeat(this, value).call(); }
// The two zeros only fill a and b, which this call does not send.
void PlayerObject::setOverheated(bool b) { ShipSetOverheated(this, 0, 0, b).call(); }
void PlayerObject::applyRecoil(float strength, float rate) { ShipApplyRecoil(this, strength, rate).call(); }
void PlayerObject::setPosition(float x, float y) { ShipSetPosition(this, x, y).call(); }
void PlayerObject::setNetPosition(const Vec3& p, bool bSnap) { ShipSetNetPosition(this, p.x, p.y, bSnap).call(); }
void PlayerObject::say(int32_t id, const std::string& text, double seconds) { ShipSay(this, id, text, seconds).call(); }

void PlayerObject::local_construct(PlayerInfo* o) {
  GameObject::setOwner(o);
  // Has to come before the launcher and attachments are assigned: local_setWeapon() refreshes the
  // raw pointers from the links and would overwrite parts not yet stored there.
  setWeapon(0, 0);
  missileLauncher = new MissileLauncher();
  THEROLE->registerObject(missileLauncher, 0);
  missileLauncher->setOwner(o);
  missileLauncher->rpc_netPostReplicate();
  missileLauncher->rpc_netPostSpawn();
  attachments = new QovBase();
  THEROLE->registerObject(attachments, 0);
  // From here on the links hold all three parts, so a later refreshParts() keeps them.
  adoptParts(attachments, weapon, missileLauncher);
  auto* circle = new CollisionCircle();
  THEROLE->registerObject(circle, 0);
  circle->attach(this, 0.0f, 0.0f, 0.0f, CIRCLE_RADIUS);
  circle->rpc_netPostReplicate();
  circle->rpc_netPostSpawn();
  circle->setPrimary(true);
  circles.rpc_addChild(circle);
  // The circles stay off while the ship waits and are switched on when it flies in.
  setAllCirclesEnabled(false);
  gotoState(WAITING, 0.0);
}

void PlayerObject::setAllCirclesEnabled(bool b) {
  for (BasicLinkIterator it(&circles); !it.bEnd; it.next())
    if (QovBase* c = QovBase::fromLink(it.current)) static_cast<CollisionCircle*>(c)->setEnabled(b);
}

void PlayerObject::local_setWeapon(int32_t type, int32_t firepower) {
  // Makes sure the weapon destroyed next is the one the link holds now, not an older copy.
  refreshParts();
  if (weapon) weapon->destroy();
  weapon = Weapon::createByType(type);
  THEROLE->registerObject(weapon, 0);
  weapon->setOwner(getOwner());
  weapon->rpc_netPostReplicate();
  weapon->rpc_netPostSpawn();
  weapon->setFirepower(firepower);
  adoptParts(attachments, weapon, missileLauncher);
  // Heat runs backwards: 1 is cold and 0 is overheated. A new weapon therefore starts cold.
  setHeat(1.0f);
}

void PlayerObject::local_setOverheated(bool b) {
  // Remembers the change before the flag is overwritten, so a repeated call does not show the
  // label and play the sound again.
  const bool bBecameHot = b && !bOverheated;
  bOverheated = b;
  ClientScope scope;
  if (scope.isServer || !bBecameHot) return;
  showFloatingLabel(position + Vec3(0.0f, 20.0f, 0.0f), qov->language->get(TextId::OVERHEAT), OVERHEAT_COLOR, 1.5);
  playNamedSoundAt("overheat", position);
}

void PlayerObject::local_applyRecoil(float strength, float rate) {
  // A weaker kick cannot replace one still running, while an equal or stronger one restarts it at
  // full time. During the fly-in's -256, for example, a recoil of 8 is ignored.
  if (recoilTime != 0.0f && std::fabs(strength) < std::fabs(recoilStrength)) return;
  recoilTime = 1.0f;
  recoilStrength = strength;
  recoilRate = rate;
}

void PlayerObject::local_setNetPosition(float x, float y, float z, bool bSnap) {
  PlayerInfo* pi = getOwnerInfo();
  if (!pi) return;
  if (pi->isLocal()) {
    // The owning client moves its ship by its own lag estimate, so ordinary reports are ignored
    // here. Only playback or a snap puts it on the reported position.
    if (THEROLE->gameType == GAME_PLAYBACK || bSnap) basePosition = Vec3(x, y, z);
    return;
  }
  // For a remote ship this field holds the gap between the shown and the reported position;
  // updateBank() reads its sign to lean the ship.
  pi->laggedMotionDelta = Vec3(x, y, z) - basePosition;
  netPosition.speed = smoothingSpeed();
  netPosition.moveTo(Vec3(x, y, z));
}

void PlayerObject::local_say(int32_t textId, const std::string& text, double seconds) {
  ensureClientVisuals();
  // A positive text id wins over the literal text.
  if (speechBubble) speechBubble->setText(textId > 0 ? qov->language->getChecked(textId) : text, seconds);
  if (auto* beep = static_cast<Sound*>(findLoaded("speechBeep"))) beep->play();
}

void PlayerObject::placeWithRecoil() {
  // The offset falls with the square of the remaining time: strength -256 gives -256 at 1, -64 at
  // 0.5 and 0 at the end. It goes into position only, so recoil never shifts the simulated
  // basePosition.
  Renderable::setPosition(basePosition.x, basePosition.y + recoilStrength * recoilTime * recoilTime, basePosition.z);
  updateVisual();
}

// Order matters: pointers are refreshed first, both halves then use recoil and heat as they stand,
// so a new kick shows at full strength, and only afterwards do the two values move on. The parts
// tick last, after the ship has moved.
void PlayerObject::tick(double time, double dt) {
  refreshParts();
  GameObject::tick(time, dt);
  tickServer(dt);
  tickClient(time, dt);
  sprite.setPostXform(&xform);
  recoilTime = std::max(recoilTime - recoilRate * static_cast<float>(dt), 0.0f);
  // Cooling raises heat towards 1, at coolingRate per second.
  heat = std::min(heat + coolingRate * static_cast<float>(dt), 1.0f);
  for (QovBase* part : {attachments, static_cast<QovBase*>(weapon), static_cast<QovBase*>(missileLauncher)})
    if (part) part->tick(time, dt);
}

void PlayerObject::tickServer(double) {
  ServerScope scope;
  PlayerInfo* pi = getOwnerInfo();
  if (scope.isClient || !pi) return;
  basePosition += pi->motion;
  clampToBounds();
  placeWithRecoil();
  // Sent only on network steps. Unchanged motion serves as the snap flag, which lets the owning
  // client settle on the server's position while its player is not steering.
  if (THEROLE->bStepped) setNetPosition(basePosition, pi->bMotionUnchanged);
  // Overheating starts at 0 but ends only when heat is back at 1; in between the flag keeps its
  // value, so it cannot flicker. Heat is sent once more before the flag clears, which brings the
  // clients to exactly 1.
  if (!bOverheated && heat <= 0.0f) {
    setOverheated(true);
  } else if (bOverheated && heat >= 1.0f) {
    setHeat(1.0f);
    setOverheated(false);
  }
  CollisionCircle* primary = firstCircle();
  QOV_ASSERT(primary->bPrimary);
  if (state == IN_PLAY && !hasShield()) checkCollisions();
  GameController* GC = GameController::current();
  // Pressing fire during a wave sends a ship without lives through the normal arrival again.
  if (state == OUT_OF_LIVES && GC && GC->state == FLOW_WAVE_IN_PLAY && pi->bFirePressed) gotoState(WAITING, 0.0);
}

void PlayerObject::tickClient(double time, double dt) {
  ClientScope scope;
  PlayerInfo* pi = getOwnerInfo();
  if (scope.isServer || !pi) return;
  if (pi->isLocal()) {
    // The delta is the part of the local motion estimated to have reached the server by now. The
    // predictor sprite adds what is still pending and so shows where the ship is heading.
    basePosition += pi->laggedMotionDelta;
    clampToBounds();
    Vec3 predicted = basePosition + pi->getPendingMotion();
    predictorSprite.setPosition(predicted.x, predicted.y, predicted.z);
  } else {
    netPosition.tick(time, dt);
    basePosition = netPosition.value;
  }
  placeWithRecoil();
  updateBank(dt);
  ensureClientVisuals();
  placeExhausts();
  if (exhaust) {
    GameController* GC = GameController::current();
    float fade = GC && GC->background ? GC->background->hyperspaceFade.value : 0.0f;
    // At rest the second value is 1; full hyperspace fade raises it to 8. Sideways steering adds
    // in either direction, while a steerY of -1 lowers 1 to 0.5.
    exhaust->setThrust(16.0f, 1.0f + 7.0f * fade + 0.5f * std::fabs(pi->steerX) + 0.5f * pi->steerY);
    exhaust->tick(time, dt);
  }
  if (speechBubble) {
    speechBubble->setPosition(position.x + 10.0f, position.y + 10.0f, position.z);
    speechBubble->tick(time, dt);
  }
}

void PlayerObject::placeExhausts() {
  if (exhaust) exhaust->setPosition(position.x, position.y - 12.0f, position.z);
  if (!EffectDetail::isHigh()) return;
  // Maps bank from -1..1 to 0..1. In level flight b is 0.5 and the flames sit at x -21 and +21,
  // both at y -19; at full bank 1 they move to -16, -15 on the left and +26, -23 on the right.
  const float b = (bank + 1.0f) * 0.5f;
  sideExhaustLeft.setPosition(position.x - 24.0f + 10.0f * b - 2.0f, position.y - 21.0f + 8.0f * b - 2.0f, position.z);
  sideExhaustRight.setPosition(position.x + 24.0f + 10.0f * b - 8.0f, position.y - 21.0f + 6.0f - 8.0f * b,
                               position.z);
  for (Renderable* side : {&sideExhaustLeft, &sideExhaustRight}) {
    side->rotation.z = HALF_PI;
    // The length follows the bank, so the side flames shrink to nothing in level flight.
    side->setStretch(std::fabs(bank), 0.1f, 1.0f);
  }
}

void PlayerObject::updateBank(double dt) {
  // The owner is not tested here; tickClient() has already returned if there is none.
  float m = getOwnerInfo()->laggedMotionDelta.x;
  float step = BANK_RATE * static_cast<float>(dt);
  if (m > 0.0f)
    bank += step;
  else if (m < 0.0f)
    bank -= step;
  else
    bank = bank > 0.0f ? std::max(bank - step, 0.0f) : std::min(bank + step, 0.0f);
  bank = std::clamp(bank, -1.0f, 1.0f);
  // Truncates towards zero, so small banks still show frame 0. With 17 frames, 0.5 gives 8 and
  // -0.5 gives -8, which is frame 8 mirrored by the stretch below.
  int i = static_cast<int>(static_cast<float>(bankFrameCount - 1) * bank);
  sprite.setStretch(i > 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
  // A missing frame leaves the previous skin in place.
  if (Skin* frame = findSkin("spaceship:" + std::to_string(std::abs(i)))) sprite.setSkin(frame);
}

int32_t PlayerObject::takeDamage(QovBase*, int32_t amount, uint32_t, float, float, float, CollisionCircle*) {
  // One accepted hit destroys the ship whatever the amount. Zero tells the caller that nothing was
  // taken.
  if (state != IN_PLAY || hasShield()) return 0;
  gotoState(DESTROYED, 0.0);
  ClientScope scope;
  if (!scope.isServer) explode();
  return amount;
}

void PlayerObject::explode() {
  GameController* GC = GameController::current();
  if (!GC) return;
  const Vec3& p = position;
  // Particles depend on the layer, the detail setting and loaded resources; the sound and the
  // screen shake below do not need the layer.
  if (QovBase* effects = GC->layerEffects) {
    if (EffectDetail::isHigh() && allLoaded({"smoke", "flareBig:0", "spark:1"})) {
      effects->appendChild(new Smoke(15, p.x, p.y, p.z, 50.0f, 150.0f, 0.0f, TWO_PI, 0.33, 0.5, 2.0f, 4.0f, 0xFFFFFFFF));
      effects->appendChild(new SparkFlash(20, p.x, p.y, p.z, 150.0f, 300.0f, 0.0f, TWO_PI, 0, 0.5, 2.0f));
    }
    if (allLoaded({"explosion"}))
      effects->appendChild(new Explosion(10, p.x, p.y, p.z, 10.0f, 100.0f, 0.0f, TWO_PI, 0.4, 0.6, 3.0f, 4.0f, 0xFFFFFFFF));
  }
  playNamedSoundAt("explosionPlayer", p);
  GC->local_shakeScreen(0.05f, 1.5f);
}

void PlayerObject::local_onCollision(CollisionCircle* mine, CollisionCircle* other) {
  QovBase* otherOwner = other->owner;
  // Both sides are hurt by the same contact, each with the other as the source and the other's
  // place as the point of impact.
  mine->damageOwner(otherOwner, COLLISION_DAMAGE, 1, other->centre.x, other->centre.y, other->centre.z);
  other->damageOwner(this, COLLISION_DAMAGE, 1, position.x, position.y, position.z);
}

void PlayerObject::local_onStateChange() {
  PlayerInfo* pi = getOwnerInfo();
  GameController* GC = GameController::current();
  switch (state) {
    case WAITING:
      gotoState(FLYING_IN, 1.0);
      if (attachments) attachments->rpc_destroyChildren();
      break;
    case FLYING_IN: {
      if (exhaust) exhaust->clearParticles();
      // Together with the recoil below this forms the entry: base y is -150 and the offset starts
      // at -256, so the ship appears at -406, under the screen edge at -300, and rises to -150 in
      // one second.
      setPosition(basePosition.x, -(SCREEN_H / 4.0f));
      applyRecoil(-256.0f, 1.0f);
      setHeat(1.0f);
      attachShieldRing(pi);
      setAllCirclesEnabled(true);
      gotoState(IN_PLAY, 1.0);
      break;
    }
    case DESTROYED: {
      if (attachments) attachments->rpc_destroyChildren();
      setAllCirclesEnabled(false);
      // The weapon is replaced by one of the same type with reduced firepower, which also makes it
      // start cold.
      if (weapon) setWeapon(weapon->weaponType, firepowerAfterDeath(weapon->firepower));
      if (!pi) break;
      pi->setLives(pi->lives - 1);
      // Into the wave's record: planet and game records get it by roll-up.
      if (GC) GC->waveStats.livesLost += 1;
      // Read after setLives() so that a change made by that call counts. In a local game a ship
      // out of lives stays DESTROYED; only the other game types move on to OUT_OF_LIVES, where
      // fire can bring it back.
      if (!pi->bOutOfLives)
        gotoState(WAITING, 1.0);
      else if (THEROLE->gameType != NetRole::GAME_LOCAL)
        gotoState(OUT_OF_LIVES, 1.0);
      break;
    }
    case OUT_OF_LIVES:
      // The same condition under which tickServer() accepts the fire press, so the tips are not
      // sent when they would not apply.
      if (GC && pi && GC->state == FLOW_WAVE_IN_PLAY) {
        GC->sendPlayerMessage(pi->hostUID, 8, TextId::TIPZOMBIE1, "", 10.0f);
        GC->sendPlayerMessage(pi->hostUID, 9, TextId::TIPZOMBIE2, "", 10.0f);
      }
      break;
    default:
      break;
  }
}

void PlayerObject::render() {
  refreshParts();
  // In the other states nothing is drawn, the speech bubble included.
  if (state != FLYING_IN && state != IN_PLAY) return;
  GameObject::render();
  if (THEROLE && THEROLE->gameType == 3 && getOwnerInfo() && getOwnerInfo()->isLocal()) predictorSprite.render();
  // Drawing order is the layering: rear attachments, flames and weapons lie under the ship sprite,
  // the front attachments over it and the speech bubble on top.
  renderAttachments(true);
  if (exhaust) exhaust->render();
  if (weapon) weapon->render();
  if (missileLauncher) missileLauncher->render();
  if (EffectDetail::isHigh()) {
    sideExhaustLeft.render();
    sideExhaustRight.render();
  }
  sprite.render();
  renderAttachments(false);
  ClientScope scope;
  if (!scope.isServer && speechBubble) speechBubble->render();
}

void PlayerObject::attachShieldRing(PlayerInfo* pi) {
  // The ring's frames come with the game's data; an engine without them has no ring.
  if (!attachments || !findLoaded("ring:0")) return;
  auto* ring = new Ring();
  THEROLE->registerObject(ring, 0);
  ring->start(pi, SHIELD_SECONDS);
  ring->rpc_netPostReplicate();
  ring->rpc_netPostSpawn();
  attachments->rpc_addChild(ring);
}

void PlayerObject::renderAttachments(bool bDrawFirst) {
  if (!attachments) return;
  for (BasicLinkIterator it(attachments); !it.bEnd; it.next()) {
    QovBase* a = QovBase::fromLink(it.current);
    if (!a) continue;
    // Attachments that are not PlainGameObjects have no such flag and are drawn in the front pass.
    const bool first = a->getClass()->isDerivedFrom(&PlainGameObject::classRecord) &&
                       static_cast<PlainGameObject*>(a)->bDrawFirst;
    if (first == bDrawFirst) a->render();
  }
}

void PlayerObject::netReplicate(Packet& p) {
  GameObject::netReplicate(p);
  StateBase::netSerialize(p);
  // The pointers travel as base pointers because a received one may name any class. After reading,
  // a part of the wrong class becomes null rather than being cast.
  QovBase* w = weapon;
  QovBase* m = missileLauncher;
  p.doPointer2(attachments);
  p.doPointer2(w);
  p.doPointer2(m);
  if (!p.bWriting) {
    weapon = w && w->getClass()->isDerivedFrom(&Weapon::classRecord) ? static_cast<Weapon*>(w) : nullptr;
    missileLauncher =
        m && m->getClass()->isDerivedFrom(&MissileLauncher::classRecord) ? static_cast<MissileLauncher*>(m) : nullptr;
    adoptParts(attachments, weapon, missileLauncher);
  }
  // One sequence serves reading and writing, so its order is the wire format. z is not sent and is
  // reset to 0 on both sides.
  p.doFloat(basePosition.x);
  p.doFloat(basePosition.y);
  basePosition.z = 0.0f;
  p.doFloat(heat);
  p.doFloat(coolingRate);
  p.doBool(bOverheated);
}

void PlayerObject::netPostReplicate() {
  if (GameController* GC = GameController::current()) registerCollisionCircles(&GC->playerCircles);
  colorizeExhausts();
  // Starts the smoother at the received position; otherwise the first client tick of a remote ship
  // would overwrite basePosition with the smoother's old value.
  netPosition.set(basePosition);
}

void PlayerObject::serializeSavegame(int, Packet* p) {
  // A ship without a weapon is stored as type 0 with firepower 0.
  int32_t type = weapon ? weapon->weaponType : 0;
  int32_t firepower = weapon ? weapon->firepower : 0;
  p->doInt(type);
  p->doInt(firepower);
  ProfileData* profile = PlayerInfo::currentProfile();
  if (p->bWriting) {
    // Saving also notes the firepower in the profile, which is the limit applied on loading.
    if (profile) profile->savedFirepower = firepower;
    return;
  }
  // After a failed read or an unknown type the ship keeps its current weapon.
  if (p->hasError() || type < 0 || type >= Weapon::TYPE_COUNT) return;
  // The lower value wins: 30 in the savegame and 12 in the profile restore 12. Without a profile
  // the stored value is used as it is.
  if (profile) firepower = std::min(firepower, profile->savedFirepower);
  setWeapon(type, firepower);
}
