/*
 * Carries the shared life cycle of a shootable enemy: setup, timed shots, damage, death and loot.
 * Wrappers such as attack() and die() issue call objects whose execute() runs the matching local_
 * method on the target. Damage flows from takeDamage() through onHit() and die() to
 * local_onDeath(), which awards points and has carried or freshly rolled objects moved to the
 * pickup layer. The motion controller and attachment holder are created in local_construct() or
 * restored by netReplicate(), so code that uses either pointer has to expect null before that.
 */
#include "enemies/Enemy.h"

#include <algorithm>

#include "enemies/MotionController.h"
#include "enemies/PathEnemy.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "graphics/FloatingLabel.h"
#include "graphics/FontQuad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "audio/Sound.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/CollectibleCoin.h"
#include "weapons/CollectibleFood.h"
#include "weapons/CollectibleGift.h"
#include "weapons/CollectiblePowerup.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Enemy, GameObject);

bool (*Enemy::unlockableActive)(int index) = nullptr;
void (*Enemy::spawnCollectible)(Enemy*, int, int32_t, const Vec3&) = &Enemy::spawnCollectibleDefault;

namespace {

// local_construct() is not declared virtual, so this call runs Enemy's version even on a subclass
// object. A subclass with its own setup needs its own call class, as EggShip and FlyingSaucer
// have.
class CallEnemyConstruct : public WeaponsCall {
  QOV_DECLARE_CLASS(CallEnemyConstruct)
public:
  using WeaponsCall::WeaponsCall;
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void execute() override { static_cast<Enemy*>(target)->local_construct(); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemyConstruct, WeaponsCall);

class CallEnemySetHealth : public IntArgCall {
  QOV_DECLARE_CLASS(CallEnemySetHealth)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void execute() override { static_cast<Enemy*>(target)->local_setHealth(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemySetHealth, IntArgCall);

class CallEnemyOnHit : public PointArgCall {
  QOV_DECLARE_CLASS(CallEnemyOnHit)
public:
  explicit CallEnemyOnHit(QovBase* object = nullptr, Vec3 at = {}, bool bKilled = false)
      : PointArgCall(object, at), killed(bKilled) {}
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void serializeArgs(Packet& p) override {
    // One function serves both writing and reading, so the order is part of the format: first the
    // point, then the flag.
    PointArgCall::serializeArgs(p);
    p.doBool(killed);
  }
  // local_onHit() is virtual, so the override of the target's actual class runs; the death and
  // attack calls work the same way.
  void execute() override { static_cast<Enemy*>(target)->local_onHit(point.x, point.y, point.z, killed); }
  bool killed;
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemyOnHit, PointArgCall);

class CallEnemyDie : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallEnemyDie)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void execute() override { static_cast<Enemy*>(target)->local_onDeath(object); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemyDie, ObjectArgCall);

class CallEnemyAttack : public PointIntCall {
  QOV_DECLARE_CLASS(CallEnemyAttack)
public:
  using PointIntCall::PointIntCall;
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void execute() override { static_cast<Enemy*>(target)->local_attack(point.x, point.y, point.z, value); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemyAttack, PointIntCall);

class CallEnemyAttach : public ObjectArgCall {
  QOV_DECLARE_CLASS(CallEnemyAttach)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Enemy::classRecord; }
  void serializeArgs(Packet& p) override {
    ObjectArgCall::serializeArgs(p);
    // Checked only while reading, and only if the packet has not failed already, so an earlier
    // error is not replaced by this one.
    if (!p.bWriting && !p.hasError() && !object) p.fail("attach without an object");
  }
  void execute() override { static_cast<Enemy*>(target)->local_attach(object); }
};
QOV_IMPLEMENT_HASHED_CLASS(CallEnemyAttach, ObjectArgCall);

// What a loot slot spawns, per counted object; `limit` is the per-player cap on the wave's
// power-ups and gifts (0: none).
constexpr int RANDOM_TYPE = -1;
struct LootSlot {
  Enemy::LootKind kind;
  int32_t type;
  int32_t limitPerPlayer;
};
using enum Enemy::LootKind;
// The row index is the slot number. Slots 1, 5 and 9 hold RANDOM_TYPE and need a matching case in
// rollLootType(), whose default would otherwise return -1 as the type. Slot 3 spawns nothing
// whatever its chance.
constexpr LootSlot LOOT_TABLE[Enemy::LOOT_SLOTS] = {
    {LOOT_POWERUP, 0, 1},          {LOOT_GIFT, RANDOM_TYPE, 2}, {LOOT_FOOD, 1, 0}, {LOOT_NONE, 0, 0},
    {LOOT_COIN, 2, 0},             {LOOT_COIN, RANDOM_TYPE, 0}, {LOOT_FOOD, 8, 0}, {LOOT_FOOD, 7, 0},
    {LOOT_FOOD, 6, 0},             {LOOT_FOOD, RANDOM_TYPE, 0}, {LOOT_FOOD, 0, 0},
};
// Slots 0..2 form a group of which only the first success counts; the roll then goes on here.
constexpr int LOOT_GROUP_END = 2;
constexpr int LOOT_AFTER_GROUP = 4;

int currentPlanet() {
  GameController* gc = GameController::current();
  return gc ? gc->planet : 0;
}

int countPlayers() {
  MyRootObject* root = MyRootObject::get();
  return root ? root->countPlayers() : 0;
}

// The highest gift (weapon) type of the current planet.
int32_t giftTypeLimit() {
  int planet = currentPlanet();
  if (planet >= 5 && Enemy::isUnlockableActive(4)) return 6;
  // Planets 0 and 1 both give 2, planet 3 gives 4, and planet 4 upwards gives 5. Type 6 is reached
  // only through the test above.
  return std::clamp(planet + 1, 2, 5);
}

int32_t rollLootType(int slot) {
  switch (slot) {
    // The + 1 makes the limit inclusive: a limit of 2 yields types 0 to 2.
    case 1: return crtRand() % (giftTypeLimit() + 1);
    case 5: {
      // Two separate draws decide the type: the second yields 2 in 1/16 of cases and overrides the
      // first. That leaves 15/64 (about 23 %) for type 1 and 45/64 (about 70 %) for type 0.
      int32_t type = Enemy::localRandom() < 0.25f ? 1 : 0;
      return Enemy::localRandom() < 0.0625f ? 2 : type;
    }
    case 9: return 2 + crtRand() % 4;
    default: return LOOT_TABLE[slot].type;
  }
}

template <class C>
C* newRegistered() {
  C* object = new C();
  QovNetwork::getActiveRole()->registerObject(object, 0);
  return object;
}

void announce(QovBase* object) {
  object->rpc_netPostReplicate();
  object->rpc_netPostSpawn();
}

}  // namespace

int32_t planetScaled(int32_t base, int32_t perPlanet) {
  // The max keeps planet 0, which is also the value without a game, from pulling the result below
  // the base.
  return base + perPlanet * std::max(currentPlanet() - 1, 0);
}

Enemy::Enemy() {
  setPosition(0.0f, 512.0f, 0.0f);
  if (debugEnemies()) setSkin(static_cast<Skin*>(qov->resourceManager->find("debugGroup:0")));
}

Enemy::~Enemy() {
  holderLink.destroyHeld();
  controllerLink.destroyHeld();
}

bool Enemy::onEvent(ObjectEvent* event) {
  // The first handler that returns true ends the chain, so GameObject sees only events that
  // neither link claimed.
  return controllerLink.onCleared(event) || holderLink.onCleared(event) || GameObject::onEvent(event);
}

bool Enemy::debugEnemies() { return qov && (qov->debugLevel & DEBUG_ENEMIES) != 0; }

// A 15-bit draw gives at most 32767/32768, so the result stays below 1 and a loot chance of 1
// succeeds on every roll.
float Enemy::localRandom() { return static_cast<float>(crtRand() & 0xFFFF) / 32768.0f; }

float Enemy::campaignProgress() {
  GameController* gc = GameController::current();
  return gc ? std::clamp(static_cast<float>(gc->totalWave) / 120.0f, 0.0f, 1.0f) : 0.0f;
}

void Enemy::construct() { CallEnemyConstruct(this).call(); }
void Enemy::setHealth(int32_t value) { CallEnemySetHealth(this, value).call(); }
void Enemy::onHit(float x, float y, float z, bool killed) { CallEnemyOnHit(this, {x, y, z}, killed).call(); }
void Enemy::die(QovBase* killer) { CallEnemyDie(this, killer).call(); }
void Enemy::attack(float x, float y, float z, int32_t value) { CallEnemyAttack(this, {x, y, z}, value).call(); }
void Enemy::attach(QovBase* object) { CallEnemyAttach(this, object).call(); }

void Enemy::local_construct() {
  NetRole* role = QovNetwork::getActiveRole();
  // hold() sets motionController through the link, which is why the following lines can already
  // use the member.
  controllerLink.hold(new MotionController());
  role->registerObject(motionController, 0);
  motionController->construct();
  announce(motionController);
  holderLink.hold(new QovBase());
  role->registerObject(attachmentHolder, 0);
  GameController* gc = GameController::current();
  // The same flag guards the kill counter in local_onDeath(), so an enemy left out of one
  // statistic is left out of both.
  if (bCountsAsSpawned && gc) gc->waveStats.enemiesSpawned++;
}

void Enemy::local_setHealth(int32_t value) {
  health = value;
  // Each call adds the full value to the wave total, so setting the health a second time counts
  // both values.
  if (GameController* gc = GameController::current()) gc->waveStats.enemyHealthSpawned += value;
}

void Enemy::local_attach(QovBase* object) {
  if (attachmentHolder) attachmentHolder->rpc_addChild(object);
}

void Enemy::local_onHit(float, float, float, bool) {}
void Enemy::local_attack(float, float, float, int32_t) {}

void Enemy::setLoot(int slot, float chance, int32_t count) {
  if (slot < 0 || slot >= LOOT_SLOTS) {
    qovLog("Enemy::setLoot", "WARNING: loot slot %d outside 0..%d ignored.", slot, LOOT_SLOTS - 1);
    return;
  }
  // The chance is rolled once for the whole slot and the count applies on success: setLoot(5,
  // 0.1f, 4) gives four coins in about one death of ten, each with its own type roll.
  lootChance[slot] = chance;
  lootCount[slot] = count;
}

float Enemy::scaleDamage(float amount, uint32_t kindMask, int difficulty, int players) const {
  float d = amount;
  // The masks combine: a hit that is both resistant and weak is scaled by 0.85 * 1.25 = 1.0625.
  // Immunity sets zero, which the later factors cannot raise again.
  if (kindMask & immuneMask) d = 0.0f;
  if (kindMask & resistantMask) d *= 0.85f;
  if (kindMask & weakMask) d *= 1.25f;
  // Difficulty has to be 0 or more, since -1 would divide by zero. For example, 100 points at
  // difficulty 1 become 50, and with three players 50 / 2 = 25.
  d /= static_cast<float>(difficulty + 1);
  // Treating zero players as one keeps the divisor at 1; without the max it would be 0.5 and
  // double the damage.
  d /= 1.0f + 0.5f * static_cast<float>(std::max(players, 1) - 1);
  return d;
}

int32_t Enemy::takeDamage(QovBase* source, int32_t amount, uint32_t kindMask, float x, float y, float z,
                          CollisionCircle* hit) {
  // A target already at zero health ignores further hits. Without this, a second hit before the
  // object is removed would call die() again and award the points twice.
  if (health <= 0) return 0;
  GameController* gc = GameController::current();
  float factor = hit ? hit->damageFactor : 1.0f;
  float d = scaleDamage(factor * static_cast<float>(amount), kindMask, gc ? gc->difficulty : 0, countPlayers());
  auto dealt = static_cast<int32_t>(d);
  // Counted before the subtraction and capped at the health left: 50 dealt to an enemy with 30
  // adds 30 to the statistic, while health falls to -20 and the label and return value still say
  // 50.
  if (gc) gc->waveStats.damageDealt += std::min(dealt, health);
  health -= dealt;
  // Damage that truncates to zero, such as 0.9, raises no hit event. On a fatal hit this event
  // goes out before die(), with the killed flag already set.
  if (dealt > 0) onHit(x, y, z, health <= 0);
  if (health <= 0) die(source);
  showDamageLabel(dealt, x, y, z);
  return dealt;
}

void Enemy::showDamageLabel(int32_t dealt, float x, float y, float z) {
  ClientScope scope;
  if (scope.isServer || dealt <= 0 || !isUnlockableActive(1)) return;
  QovBase* layer = clientLayer(&GameController::layerEffects);
  if (!layer) return;
  auto* font = static_cast<FontQuad*>(qov->resourceManager->find("fontSmallOutline"));
  layer->appendChild(
      new FloatingLabel(x, y, z, stringFormat("-%d", dealt), font, 0xFFFF0000, 0.75, Vec3(0.0f, 64.0f, 0.0f)));
}

void Enemy::tick(double time, double dt) {
  {
    ServerScope scope;
    if (!scope.isClient) {
      // This sets the dead mark without calling die(), so an enemy that finishes its path gives no
      // points, drops no loot and is not counted as killed.
      if (motionController && motionController->bDieWhenDone && !motionController->hasMovers()) bDead = 1;
      runShotScheduler(time);
    }
  }
  GameObject::tick(time, dt);
}

double Enemy::randomShotInterval() const {
  auto lo = static_cast<float>(shotIntervalMin);
  auto hi = static_cast<float>(shotIntervalMax);
  return lo + (hi - lo) * localRandom();
}

void Enemy::runShotScheduler(double time) {
  // A minimum of zero, the default, turns the scheduler off whatever the maximum says.
  if (shotIntervalMin <= 0.0) return;
  // Zero stands for "not scheduled yet". The first tick therefore only sets a time and never
  // fires; firstShotDelay, if positive, replaces the random wait this once.
  if (nextShotTime == 0.0) {
    nextShotTime = time + (firstShotDelay > 0.0 ? firstShotDelay : randomShotInterval());
    return;
  }
  if (time <= nextShotTime) return;
  attack(position.x, position.y, position.z, 0);
  // With burstLength 4, burstGap 0.25 and an interval of 3, shots fall at about 0, 0.25, 0.5, 0.75
  // and then 3.75 s. Times count from the current tick, so at most one shot leaves per tick and a
  // late tick pushes the later ones back.
  if (++shotsInBurst < burstLength) {
    nextShotTime = time + burstGap;
    return;
  }
  shotsInBurst = 0;
  nextShotTime = time + randomShotInterval();
}

void Enemy::local_onDeath(QovBase* killer) {
  {
    ServerScope scope;
    if (!scope.isClient) {
      // leader() returns a plain Enemy, so the class test has to pass before the cast to
      // PathEnemy.
      Enemy* leader = motionController ? motionController->leader() : nullptr;
      if (leader && leader->getClass()->isDerivedFrom(&PathEnemy::classRecord))
        static_cast<PathEnemy*>(leader)->onFollowerKilled(this);
      bDead = 1;
      releaseAttachments();
    }
  }
  awardKill(killer);
  GameController* gc = GameController::current();
  if (bCountsAsSpawned && gc) gc->waveStats.enemiesKilled++;
}

void Enemy::awardKill(QovBase* killer) {
  // A null killer, or one that is no game object, counts as a killer without an owner.
  if (!killer || !killer->getClass()->isDerivedFrom(&GameObject::classRecord)) return;
  // The score goes to the player who owns the killing object, not to the object itself. Each class
  // test protects the cast after it.
  QovBase* owner = static_cast<GameObject*>(killer)->owner.get();
  if (!owner || !owner->getClass()->isDerivedFrom(&PlayerInfo::classRecord)) return;
  auto* player = static_cast<PlayerInfo*>(owner);
  player->addScore(calcPoints());
  player->registerKill();
}

void Enemy::releaseAttachments() {
  if (!attachmentHolder) return;
  // Loot is rolled only for an enemy that carries nothing. Rolled objects land in the same holder,
  // so the loop below moves both kinds.
  if (!attachmentHolder->firstChild) dropLoot();
  GameController* gc = GameController::current();
  if (!gc || !gc->layerCollectibles) return;
  // The first child is read afresh on each pass because removal changes the list. The loop ends
  // only if rpc_removeChild() unlinks the child at once.
  while (QovBase* carried = QovBase::fromLink(attachmentHolder->firstChild)) {
    attachmentHolder->rpc_removeChild(carried);
    gc->layerCollectibles->rpc_addChild(carried);
  }
}

void Enemy::dropLoot() {
  GameController* gc = GameController::current();
  int players = countPlayers();
  for (int slot = 0; slot < LOOT_SLOTS; slot++) {
    if (lootChance[slot] <= 0.0f || localRandom() >= lootChance[slot]) continue;
    const LootSlot& row = LOOT_TABLE[slot];
    for (int32_t i = 0; i < lootCount[slot]; i++) {
      // Power-ups and gifts are checked against the same counter with different caps: with two
      // players, power-ups stop at 2 and gifts at 4. Without a game or players, capped slots spawn
      // nothing.
      if (row.limitPerPlayer && (!gc || gc->waveStats.powerupsSpawned >= row.limitPerPlayer * players)) continue;
      if (row.kind != LOOT_NONE) spawnCollectible(this, row.kind, rollLootType(slot), position);
    }
    // After a success in slots 0 to 2, slot becomes 3 and the loop's increment moves it to 4. The
    // jump happens even if the cap blocked every object of that slot.
    if (slot <= LOOT_GROUP_END) slot = LOOT_AFTER_GROUP - 1;
  }
}

void Enemy::spawnCollectibleDefault(Enemy* enemy, int kind, int32_t type, const Vec3& at) {
  switch (kind) {
    case LOOT_POWERUP: {
      auto* powerup = newRegistered<CollectiblePowerup>();
      powerup->spawn(at.x, at.y, at.z);
      announce(powerup);
      // The holder is used without a null test here and for gifts, so it has to exist;
      // releaseAttachments() checks it before rolling. Food and coins go through attach(), whose
      // local_attach() does its own test.
      enemy->attachmentHolder->rpc_addChild(powerup);
      break;
    }
    case LOOT_GIFT: {
      auto* gift = newRegistered<CollectibleGift>();
      gift->spawn(type, at.x, at.y, at.z);
      announce(gift);
      enemy->attachmentHolder->rpc_addChild(gift);
      break;
    }
    case LOOT_FOOD: {
      auto* food = newRegistered<CollectibleFood>();
      food->spawn(type, at.x, at.y, at.z);
      announce(food);
      enemy->attach(food);
      break;
    }
    case LOOT_COIN: {
      auto* coin = newRegistered<CollectibleCoin>();
      coin->spawn(type, at.x, at.y, at.z);
      announce(coin);
      enemy->attach(coin);
      break;
    }
    default: break;
  }
}

void Enemy::playSoundNamedAt(const char* name, float x, float y, float z, float lo, float hi) {
  ClientScope scope;
  NetRole* role = QovNetwork::getActiveRole();
  if (scope.isServer || (role && role->bExtraLocalClient)) return;
  GameObject::playSoundAt(static_cast<Sound*>(qov->resourceManager->find(name)), x, y, z, lo, hi);
}

QovBase* Enemy::clientLayer(QovBase* GameController::*layer) {
  NetRole* role = QovNetwork::getActiveRole();
  GameController* gc = GameController::current();
  if (!role || role->isServer || !gc) return nullptr;
  return gc->*layer;
}

void Enemy::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  // Locals take the references so that, when reading, the links receive them only after the class
  // check.
  QovBase* holder = attachmentHolder;
  packet.doPointer2(holder);
  QovBase* controller = motionController;
  packet.doPointer2(controller);
  if (!packet.bWriting) {
    bool isController = controller && controller->getClass()->isDerivedFrom(&MotionController::classRecord);
    if (controller && !isController) packet.fail("enemy's motion controller of the wrong class");
    holderLink.hold(holder);
    // A controller of the wrong class fails the packet and is stored as null, so it is never used
    // through a MotionController pointer.
    controllerLink.hold(isController ? static_cast<MotionController*>(controller) : nullptr);
  }
  packet.doInt(health);
}

void Enemy::netPostReplicate() {
  GameObject::netPostReplicate();
  GameController* gc = GameController::current();
  if (gc) registerCollisionCircles(&gc->enemyCircles);
}

void Enemy::render() {
  GameObject::render();
  if (!debugEnemies()) return;
  if (motionController) motionController->render();
  auto* font = static_cast<FontQuad*>(qov->resourceManager->find("fontSmallOutline", false));
  if (!font) return;
  if (shownHealth != health) {
    shownHealth = health;
    healthText = stringFormat("%d", health);
  }
  font->print(position.x, position.y, position.z, 0xFFFFFF00, 0, healthText);
}
