/*
 * Flies a shot that speeds up as it goes and tests for hits at the end of each step. construct()
 * sends the start values to local_construct, which hands them to the shared Bullet handler; from
 * then on tick() moves the shot, and a hit returns through Bullet's calls to local_onHit. Skin,
 * hit radius and damage are plain members, so a subclass can change them in its constructor.
 */
#include "weapons/BulletDefault.h"

#include <cmath>

#include "effects/EffectDetail.h"
#include "effects/SparkFlash.h"
#include "engine/Qov.h"
#include "frontend/CareerStats.h"
#include "game/GameController.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/ClientScope.h"
#include "net/Packet.h"
#include "net/ServerScope.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletDefault, Bullet);

class BulletDefaultConstructCall : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(BulletDefaultConstructCall)
public:
  using OwnerPointAngleCall::OwnerPointAngleCall;
  RuntimeClass* targetClass() override { return &BulletDefault::classRecord; }
  void execute() override {
    static_cast<BulletDefault*>(target)->local_construct(owner, point.x, point.y, point.z, angle);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletDefaultConstructCall, OwnerPointAngleCall);

BulletDefault::BulletDefault() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletDefault:0")));
  damageKind = KIND_DEFAULT;
  damage = 100;
}

BulletDefault::~BulletDefault() = default;

void BulletDefault::construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  BulletDefaultConstructCall(this, ownerObject, Vec3(x, y, z), angle).call();
}

void BulletDefault::local_construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  local_constructShot(ownerObject, x, y, z, angle);
}

void BulletDefault::tick(double, double dt) {
  float d = static_cast<float>(dt);
  // Speed grows before the move, so the step uses the new value: from 128 with dt 0.1 it becomes
  // 166.4 and the shot moves 16.64 units.
  speed += acceleration * d;
  advance(speed * d);
  ServerScope scope;
  if (scope.isClient) return;
  // Visibility comes first and returns, so this shot cannot hit anything once it is off screen.
  if (!isVisible()) {
    bDead = 1;
    return;
  }
  if (CollisionCircle* target = firstEnemyContaining(hitRadius)) hit(target);
}

void BulletDefault::netReplicate(Packet& packet) {
  GameObject::netReplicate(packet);
  // Speed changes in flight and has to be sent; the constructor's value would only fit a new shot.
  packet.doBytes(&speed, 4);
}

void BulletDefault::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  Bullet::local_onHit(circle, x, y, z);
  ClientScope scope;
  if (scope.isServer || !EffectDetail::isHigh()) return;
  PlayField::addEffect(new SparkFlash(3, x, y, z, 50.0f, 100.0f, 0.0f, 2.0f * static_cast<float>(M_PI),
                                      0, 2.0, 0.4f));
}
