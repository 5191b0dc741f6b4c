/*
 * Holds the firing logic shared by the player weapons. On the authority, tick() reads the owner's
 * button, works out trigger edges and cadence, charges the ship and calls fire(), which by default
 * sends a call that ends in the virtual local_fire(). Owner and firepower changes travel the same
 * way, through call classes whose execute() does the work. Subclasses set the intervals and heat
 * cost, and turn `firepower` into a pattern with levelRow() and sweepIndex().
 */
#include "weapons/Weapon.h"

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/remapClamped.h"
#include "game/GameController.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "graphics/ResourceManager.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponDefault.h"
#include "weapons/WeaponFork.h"
#include "weapons/WeaponGatling.h"
#include "weapons/WeaponLaser.h"
#include "weapons/WeaponLightning.h"
#include "weapons/WeaponNeutron.h"
#include "weapons/WeaponPlasma.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Weapon, GameObject);

namespace {

// Gives every weapon class a creator of the same signature, so that the table can be indexed by
// type.
template <class W>
Weapon* make() {
  return new W;
}

// The class of each weapon type.
Weapon* (*const WEAPON_FACTORY[Weapon::TYPE_COUNT])() = {
    make<WeaponDefault>,   make<WeaponNeutron>, make<WeaponLaser>, make<WeaponGatling>,
    make<WeaponLightning>, make<WeaponPlasma>,  make<WeaponFork>,
};

}  // namespace

// Calls GameObject::setOwner by its qualified name, because Weapon::setOwner would send this call
// again. The new owner starts at level 0, set through the firepower call.
class WeaponSetOwnerCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(WeaponSetOwnerCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Weapon::classRecord; }
  void execute() override {
    Weapon* weapon = static_cast<Weapon*>(target);
    weapon->GameObject::setOwner(object);
    weapon->setFirepower(0);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(WeaponSetOwnerCall, ObjectArgCall);

class WeaponSetFirepowerCall : public IntArgCall {
  QOV_DECLARE_CLASS(WeaponSetFirepowerCall)
public:
  using IntArgCall::IntArgCall;
  RuntimeClass* targetClass() override { return &Weapon::classRecord; }
  void execute() override { static_cast<Weapon*>(target)->local_setFirepower(value); }
};
QOV_IMPLEMENT_HASHED_CLASS(WeaponSetFirepowerCall, IntArgCall);

class WeaponFireCall : public PointArgCall {
  QOV_DECLARE_CLASS(WeaponFireCall)
public:
  using PointArgCall::PointArgCall;
  RuntimeClass* targetClass() override { return &Weapon::classRecord; }
  void execute() override { static_cast<Weapon*>(target)->local_fire(point.x, point.y, point.z); }
};
QOV_IMPLEMENT_HASHED_CLASS(WeaponFireCall, PointArgCall);

Weapon::Weapon() = default;
Weapon::~Weapon() = default;

Weapon* Weapon::createByType(int32_t type) {
  if (type < 0 || type >= TYPE_COUNT) QOV_ERROR("Unknown weapon type.");
  return WEAPON_FACTORY[type]();
}

int32_t Weapon::sweepIndex(int32_t counter) {
  // Remainder 3 is the middle shot on the way back, so the sweep does not jump from +1 to -1. The
  // counter must not be negative: -1 would give -2.
  int32_t r = counter % 4;
  return r == 3 ? 0 : r - 1;
}

// Level 14 gives 10 and level 35 gives 20. Row 20 is a signal to add shots to row 10, not a table
// index.
int32_t Weapon::levelRow(int32_t level) {
  if (level < 0) return -1;
  if (level < 10) return level;
  return level < 20 ? 10 : 20;
}

// Comes before the projectile's construct call, which needs the object registered; announcing
// comes last.
void Weapon::registerProjectile(QovBase* projectile) { PlayField::registerNew(projectile); }

void Weapon::announceProjectile(QovBase* projectile, QovBase* parent) {
  if (!parent) {
    GameController* gc = PlayField::controller();
    parent = gc ? gc->layerPlayerShots : nullptr;
  }
  PlayField::announce(projectile, parent);
}

void Weapon::recoil(float strength, float rate) {
  if (PlayerObject* ship = getOwnerShip()) ship->applyRecoil(strength, rate);
}

void Weapon::playLevelSound(const char* sound, float x, float y, float z, float lo, float hi, float levelSpan) {
  // With a range of -0.25 to 0.25 and a span of 10, level 5 gives 0 and levels from 10 up stay at
  // 0.25.
  float r = remapClamped(lo, hi, 0.0f, levelSpan, static_cast<float>(firepower));
  playSoundAt(static_cast<Sound*>(qov->resourceManager->find(sound)), x, y, z, r, r);
}

PlayerObject* Weapon::getOwnerShip() {
  // Needs an owner that is a PlayerInfo; only the ship may be missing.
  return static_cast<PlayerInfo*>(getOwner())->getShip();
}

void Weapon::tick(double time, double dt) {
  {
    ServerScope scope;
    if (!scope.isClient) {
      PlayerInfo* player = static_cast<PlayerInfo*>(getOwner());
      PlayerObject* ship = player->getShip();
      // Keeps the previous state for the edge tests below. The flag is then cleared, so losing the
      // ship, being unable to fire and letting go of the button all count as a release.
      bool was = bWasFiring;
      float cost = heatPerShot;
      bWasFiring = false;
      bool shoot = false;
      if (ship && ship->canFire(false) && player->bFire) {
        if (!was) {
          // A press that comes too early leaves bWasFiring false, so the next tick treats the held
          // button as a new press and fires once the interval has passed.
          if (lastShotTime + minPressInterval <= time) {
            bWasFiring = true;
            heldTime = 0.0;
            shoot = true;
            // The first shot of a press costs half the heat.
            cost *= 0.5f;
          }
        } else {
          heldTime += dt;
          bWasFiring = true;
          // heldTime restarts at 0 after a shot and drops the remainder: with an interval of 0.25
          // and ticks of 0.1 s, shots come every 0.3 s.
          if (heldTime >= autoFireInterval) shoot = true;
        }
      }
      // Edges are reported before the shot, so a weapon can prepare in onTriggerPressed() for the
      // fire() that follows.
      if (!was && bWasFiring) onTriggerPressed();
      if (was && !bWasFiring) onTriggerReleased();
      if (shoot) {
        ship->setHeat(ship->heat - cost);
        fire();
        lastShotTime = time;
        heldTime = 0.0;
      }
    }
  }
  QovBase::tick(time, dt);
}

void Weapon::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  packet.doInt(firepower);
  packet.doFloat(heatPerShot);
}

void Weapon::fire() {
  PlayerObject* ship = getOwnerShip();
  if (!ship) return;
  sendFire(ship->position.x, ship->position.y, ship->position.z);
}

void Weapon::onTriggerPressed() {}
void Weapon::onTriggerReleased() {}
void Weapon::local_fire(float, float, float) {}

void Weapon::local_setFirepower(int32_t level) {
  firepower = level;
  ServerScope scope;
  // Skipping level 0 keeps the reset on a change of owner out of the record.
  if (scope.isClient || level <= 0) return;
  if (QovNetwork::getActiveRole()->gameType == NetRole::GAME_LOCAL) PlayField::recordFirepower(level);
}

void Weapon::setOwner(QovBase* ownerObject) { WeaponSetOwnerCall(this, ownerObject).call(); }
void Weapon::setFirepower(int32_t level) { WeaponSetFirepowerCall(this, level).call(); }
void Weapon::sendFire(float x, float y, float z) { WeaponFireCall(this, Vec3(x, y, z)).call(); }
