/*
 * Carries a projectile from its creation through its flight to its hit. A flight step that finds a
 * circle calls hit(), whose call object runs hitAt with the bullet's position; hitAt's call object
 * in turn runs local_onHit, which deals the damage, marks the removal and counts the impact. A
 * subclass that works out its own impact point can start at hitAt. Hit tests and bDead are left to
 * the side where ServerScope does not report a client.
 */
#include "weapons/Bullet.h"

#include "frontend/CareerStats.h"
#include "game/CollisionCircle.h"
#include "game/GameController.h"
#include "game/PlayerInfo.h"
#include "game/PlayerObject.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(Bullet, GameObject);

namespace {

// Null and an object of another class both give null, so a hit call without a usable circle does
// nothing.
CollisionCircle* asCircle(QovBase* object) {
  if (!object || !object->getClass()->isDerivedFrom(&CollisionCircle::classRecord)) return nullptr;
  return static_cast<CollisionCircle*>(object);
}

}  // namespace

class BulletHitCall : public ObjectArgCall {
  QOV_DECLARE_CLASS(BulletHitCall)
public:
  using ObjectArgCall::ObjectArgCall;
  RuntimeClass* targetClass() override { return &Bullet::classRecord; }
  RuntimeClass* argClass() override { return &CollisionCircle::classRecord; }
  void execute() override {
    Bullet* bullet = static_cast<Bullet*>(target);
    if (CollisionCircle* circle = asCircle(object))
      bullet->hitAt(circle, bullet->position.x, bullet->position.y, bullet->position.z);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletHitCall, ObjectArgCall);

// Wire: the circle in the owner slot, then the point.
class BulletHitAtCall : public OwnerPointCall {
  QOV_DECLARE_CLASS(BulletHitAtCall)
public:
  using OwnerPointCall::OwnerPointCall;
  RuntimeClass* targetClass() override { return &Bullet::classRecord; }
  void execute() override {
    if (CollisionCircle* circle = asCircle(owner))
      static_cast<Bullet*>(target)->local_onHit(circle, point.x, point.y, point.z);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletHitAtCall, OwnerPointCall);

Bullet::Bullet() = default;
Bullet::~Bullet() = default;

void Bullet::hit(CollisionCircle* circle) { BulletHitCall(this, circle).call(); }

void Bullet::hitAt(CollisionCircle* circle, float x, float y, float z) {
  BulletHitAtCall(this, circle, Vec3(x, y, z)).call();
}

void Bullet::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  circle->damageOwner(this, damage, damageKind, x, y, z);
  {
    ServerScope scope;
    if (!scope.isClient && bRemoveOnHit) bDead = 1;
  }
  // A shot without an owner still deals its damage but adds nothing to the impact count.
  if (owner.get()) PlayField::count(&CareerStats::shotsImpacted, 1);
}

void Bullet::local_constructShot(QovBase* ownerObject, float x, float y, float z, float angle) {
  GameObject::setOwner(ownerObject);
  setPosition(x, y, z);
  setHeading(angle);
  // The angle is written straight into rotation, so updateVisual has to come after it.
  rotation.z = angle;
  updateVisual();
  PlayField::count(&CareerStats::shotsFired, 1);
}

void Bullet::advance(float distance) {
  setPosition(position.x + headingDir.x * distance, position.y + headingDir.y * distance,
              position.z + headingDir.z * distance);
}

CollisionCircle* Bullet::firstEnemyContaining(float r) {
  GameController* gc = PlayField::controller();
  return PlayField::firstCircle(gc ? &gc->enemyCircles : nullptr,
                                [&](CollisionCircle* c) { return c->containsPoint(position, r); });
}

void Bullet::flyStraight(float speed, float hitRadius, double dt) {
  advance(speed * static_cast<float>(dt));
  ServerScope scope;
  if (scope.isClient) return;
  // Testing the hit before visibility lets a shot that has just left the screen still strike. Only
  // the end point of the step is tested: at speed 512 and dt 0.01 the shot first moves 5.12 units,
  // then looks for a circle there.
  if (CollisionCircle* target = firstEnemyContaining(hitRadius)) hit(target);
  if (!isVisible()) bDead = 1;
}

PlayerObject* Bullet::ownerShip() {
  QovBase* player = owner.get();
  if (!player || !player->getClass()->isDerivedFrom(&PlayerInfo::classRecord)) return nullptr;
  return static_cast<PlayerInfo*>(player)->getShip();
}

Vec3 Bullet::worldOrigin() {
  // Starting from position leaves a valid result when there is no ship to transform it.
  Vec3 world = position;
  if (PlayerObject* ship = ownerShip()) ship->local2world(world, position);
  return world;
}
