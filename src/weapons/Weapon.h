#pragma once
// Base of the player weapons. The ship owns one weapon, ticks and renders it; on the serving
// side the tick turns the owner's fire button, the cadence and the ship's heat into shots and
// announces each shot with a replicated fire call, whose handler (local_fire) makes the
// projectiles on every peer. `firepower` selects the firing pattern of each weapon type.
//
// Weapon types (createByType): 0 WeaponDefault, 1 WeaponNeutron, 2 WeaponLaser,
// 3 WeaponGatling, 4 WeaponLightning, 5 WeaponPlasma, 6 WeaponFork.
#include <cstdint>

#include "engine/BasicLinkIterator.h"
#include "game/GameObject.h"

class PlayerObject;

class Weapon : public GameObject {
  QOV_DECLARE_CLASS(Weapon)
public:
  static constexpr int32_t TYPE_COUNT = 7;

  // One projectile of a volley: its kind (the weapon's own numbering), the offset (dx, dy)
  // added to the fire position and its angle in radians (pi/2 straight ahead).
  struct Shot {
    int32_t kind;
    float dx;
    float dy;
    float angle;
  };
  // The sweep index of the weapons that cycle over four shots: counters 0, 1, 2, 3 give
  // -1, 0, +1, 0, and the cycle repeats.
  static int32_t sweepIndex(int32_t counter);
  // The firing-pattern row of a level: -1 below 0, the level for 0..9, 10 for 10..19, 20 above.
  static int32_t levelRow(int32_t level);

  Weapon();
  ~Weapon() override;

  // A new, unregistered weapon of the class of `type`; fatal "Unknown weapon type." outside
  // 0..6.
  static Weapon* createByType(int32_t type);

  // Serving side: cadence, heat and trigger edges (steps of the authority block); then the
  // children on every peer.
  void tick(double time, double dt) override;
  // GameObject's members, then `firepower` (doInt) and `heatPerShot` (doFloat).
  void netReplicate(Packet& packet) override;

  // The authority's shot: the fire call with the owner ship's position.
  virtual void fire();
  virtual void onTriggerPressed();
  virtual void onTriggerReleased();
  // The effect of a shot on every peer (nothing in the base).
  virtual void local_fire(float x, float y, float z);
  // Stores the level; the serving side of a solo game records a positive level in the profile.
  virtual void local_setFirepower(int32_t level);

  // Replicated (flags 3; wire: owner): GameObject::setOwner, then setFirepower(0).
  void setOwner(QovBase* owner);
  // Replicated (flags 3; wire: doInt level): local_setFirepower.
  void setFirepower(int32_t level);
  // Replicated fire call (flags 3; wire: doVector2 point): local_fire.
  void sendFire(float x, float y, float z);

  // The owner's ship (through the owning PlayerInfo); null when the owner has none.
  PlayerObject* getOwnerShip();

  // Releases the projectiles of a volley on every peer, in order: make(kind) builds one, it is
  // registered under the next object UID, launch(projectile, point, angle) sends its construct
  // call, and it is announced and added under the controller's player-shot layer.
  template <class Make, class Launch>
  void releaseVolley(const Shot* shots, int count, float x, float y, float z, Make make, Launch launch) {
    for (int i = 0; i < count; i++) {
      auto* projectile = make(shots[i].kind);
      registerProjectile(projectile);
      launch(projectile, Vec3(x + shots[i].dx, y + shots[i].dy, z), shots[i].angle);
      announceProjectile(projectile, nullptr);
    }
  }
  // Replaces the weapon's children (rpc_destroyChildren) by `count` new emitters: make(i)
  // builds emitter i, which is registered, constructed by construct(emitter, i), announced
  // and added as a child of the weapon.
  template <class Make, class Construct>
  void rebuildChildren(int count, Make make, Construct construct) {
    rpc_destroyChildren();
    for (int i = 0; i < count; i++) {
      auto* emitter = make(i);
      registerProjectile(emitter);
      construct(emitter, i);
      announceProjectile(emitter, this);
    }
  }
  // Calls fn on every child of class E that is neither dead nor hidden, in child order.
  template <class E, class Fn>
  void forEachChild(Fn fn) {
    for (BasicLinkIterator it(this); !it.bEnd; it.next()) {
      QovBase* child = QovBase::fromLink(it.current);
      if (!child || !child->getClass()->isDerivedFrom(&E::classRecord)) continue;
      E* emitter = static_cast<E*>(child);
      if (!emitter->bHidden) fn(emitter);
    }
  }
  // The first and last creation steps of a projectile: registered under the next UID; then
  // rpc_netPostReplicate, rpc_netPostSpawn and rpc_addChild into `parent` (the player-shot
  // layer when null).
  static void registerProjectile(QovBase* projectile);
  static void announceProjectile(QovBase* projectile, QovBase* parent);
  // PlayerObject::applyRecoil on the owner's ship, when there is one.
  void recoil(float strength, float rate);
  // Plays the named sound at the point, pitched by the level: the frequency offset is
  // remapClamped(lo, hi, 0, levelSpan, firepower). Nothing is heard on the serving side.
  void playLevelSound(const char* sound, float x, float y, float z, float lo, float hi, float levelSpan);

  int32_t weaponType = 7;
  double autoFireInterval = 1.0;
  double minPressInterval = 0.1;
  double lastShotTime = 0.0;
  double heldTime = 0.0;
  float heatPerShot = 0.0f;
  bool bWasFiring = false;
  int32_t firepower = -1;
};
