#pragma once
// Base of every projectile and beam: the damage of one hit, its damage-kind bits, whether the
// projectile goes after a hit, and the two replicated hit calls through which every hit of the
// game travels. Damage kinds: 1 ship collisions, 2 default/gatling/laser, 4 lightning,
// 8 plasma and neutron, 16 fork; area blasts and enemy shots carry 0.
//
// Creation of a projectile (every peer runs it inside a replicated handler): construct,
// registerObject(o, 0), the class's construct call, rpc_netPostReplicate, rpc_netPostSpawn,
// the parent's rpc_addChild. Only the serving side tests hits and marks projectiles dead.
#include <cstdint>

#include "game/GameObject.h"

class CollisionCircle;
class PlayerObject;

class Bullet : public GameObject {
  QOV_DECLARE_CLASS(Bullet)
public:
  enum : uint32_t {
    KIND_SHIP = 1,
    KIND_DEFAULT = 2,
    KIND_LIGHTNING = 4,
    KIND_PLASMA = 8,
    KIND_FORK = 16,
  };

  Bullet();
  ~Bullet() override;

  // Replicated (flags 3; wire: circle). Every peer runs hitAt with its own position.
  void hit(CollisionCircle* circle);
  // Replicated (flags 3; wire: circle, doVector2 point so z arrives as 0): local_onHit.
  void hitAt(CollisionCircle* circle, float x, float y, float z);
  // On every peer: the circle's owner takes the damage; the serving side removes the
  // projectile when bRemoveOnHit; an owned projectile counts one shot impacted.
  virtual void local_onHit(CollisionCircle* circle, float x, float y, float z);

  // The construct handler of the straight-flying shots (default, fork, neutron): owner,
  // position, heading and rotation; one more shot fired in the wave statistics.
  void local_constructShot(QovBase* owner, float x, float y, float z, float angle);
  // Moves `distance` along the heading; the transform and circles follow.
  void advance(float distance);
  // The first enemy circle (list order, live entries) that holds the position within r.
  CollisionCircle* firstEnemyContaining(float r);
  // The straight flight of the fork and neutron shots: every peer moves speed x dt; the
  // serving side hits the first enemy circle within hitRadius, then removes the shot when it
  // is off screen.
  void flyStraight(float speed, float hitRadius, double dt);

  // The ship of the owning player (null without owner or ship).
  PlayerObject* ownerShip();
  // The position, an offset in the owner ship's frame, through the ship's world transform
  // (the position itself without a ship): where an emitter kept on the ship stands.
  Vec3 worldOrigin();

  uint32_t damageKind = 0;
  int32_t damage = 1;
  uint8_t bRemoveOnHit = 1;
};
