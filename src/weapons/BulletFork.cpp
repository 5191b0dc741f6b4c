/*
 * Sends a shot off through its own replicated call to Bullet's local_constructShot, and leaves
 * each tick to flyStraight. The speed stays constant, so no extra state has to be replicated.
 */
#include "weapons/BulletFork.h"

#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletFork, Bullet);

class BulletForkConstructCall : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(BulletForkConstructCall)
public:
  using OwnerPointAngleCall::OwnerPointAngleCall;
  RuntimeClass* targetClass() override { return &BulletFork::classRecord; }
  void execute() override {
    static_cast<BulletFork*>(target)->local_constructShot(owner, point.x, point.y, point.z, angle);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletForkConstructCall, OwnerPointAngleCall);

BulletFork::BulletFork() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletFork:0")));
  damageKind = KIND_FORK;
  damage = 300;
}

BulletFork::~BulletFork() = default;

void BulletFork::construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  BulletForkConstructCall(this, ownerObject, Vec3(x, y, z), angle).call();
}

// At speed 512 and dt 0.01 the shot moves 5.12 units, less than its hit radius of 8.
void BulletFork::tick(double, double dt) { flyStraight(speed, HIT_RADIUS, dt); }
