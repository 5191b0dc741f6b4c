/*
 * Flies a plasma-damage shot straight ahead and bursts it into a green spark where it hits.
 * construct packs owner, point and angle into a call object, whose execute runs
 * local_constructShot on the target. tick then hands speed and hitRadius to flyStraight at each
 * step, so a subclass changes the flight just by setting those fields in its constructor.
 */
#include "weapons/BulletNeutron.h"

#include "effects/EffectDetail.h"
#include "effects/ParticleSpray.h"
#include "engine/Qov.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/ClientScope.h"
#include "platform/win32/CRandom.h"
#include "weapons/PlayField.h"
#include "weapons/WeaponsCall.h"

QOV_IMPLEMENT_HASHED_CLASS(BulletNeutron, Bullet);

class BulletNeutronConstructCall : public OwnerPointAngleCall {
  QOV_DECLARE_CLASS(BulletNeutronConstructCall)
public:
  using OwnerPointAngleCall::OwnerPointAngleCall;
  RuntimeClass* targetClass() override { return &BulletNeutron::classRecord; }
  void execute() override {
    static_cast<BulletNeutron*>(target)->local_constructShot(owner, point.x, point.y, point.z, angle);
  }
};
QOV_IMPLEMENT_HASHED_CLASS(BulletNeutronConstructCall, OwnerPointAngleCall);

BulletNeutron::BulletNeutron() {
  setSkin(static_cast<Skin*>(qov->resourceManager->find("bulletNeutron:0")));
  damageKind = KIND_PLASMA;
  damage = 175;
}

BulletNeutron::~BulletNeutron() = default;

void BulletNeutron::construct(QovBase* ownerObject, float x, float y, float z, float angle) {
  BulletNeutronConstructCall(this, ownerObject, Vec3(x, y, z), angle).call();
}

void BulletNeutron::tick(double, double dt) { flyStraight(speed, hitRadius, dt); }

void BulletNeutron::local_onHit(CollisionCircle* circle, float x, float y, float z) {
  Bullet::local_onHit(circle, x, y, z);
  ClientScope scope;
  // The spark is only for show, so the server role and low detail settings skip it after the base
  // hit handling has run.
  if (scope.isServer || !EffectDetail::isHigh()) return;
  constexpr float TWO_PI = 6.2831855f;
  // Scales the random number to a turn: 16384 / 32768 gives 0.5, an angle of pi.
  float angle = static_cast<float>(crtRand() & 0xFFFF) / 32768.0f * TWO_PI;
  PlayField::addEffect(new ParticleSpray(1, x, y, z, 50.0f, 100.0f, angle, TWO_PI, 1.0, 0xff80ff00));
}
